/*
 * Exercises the shell below the application: the headless host with its touch scripts, frame
 * clock, waits and framebuffer, and the command line with the folders it leads to. Parser tests
 * compare complete error messages, so the wording is part of what they pin. Host tests poll with a
 * listener that drops its events, because they look at the clock and at how long a poll lasts. A
 * frame time changes the clock of the whole process, so tests that set one start the normal clock
 * again before they finish.
 */
#include <GLES2/gl2.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <framework/HeadlessHost.h>
#include <framework/QuitSignals.h>
#include <framework/ShellOptions.h>
#include <framework/linux/Framebuffer.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <io/TestFiles.h>
#include <lang/Exception.h>
#include <lang/OutsideWork.h>
#include <lang/System.h>
#include <support/ExceptionMessage.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace framework {
namespace {

TEST(HeadlessHostTouchScript, ReadsOneTouchPerLine) {
    // Seven lines give five entries, since the comment and the blank line yield none. Blanks
    // before and after the words of a line do not matter.
    const auto touches = HeadlessHost::parseTouchScript("# comment\n"
                                                        "\n"
                                                        "0 began 1 10 20\n"
                                                        "  4 moved 2 -3 40  \n"
                                                        "5 ended 1 0 0\n"
                                                        "6 cancelled 2 7 8\n"
                                                        "7 key 24\n");
    ASSERT_EQ(touches.size(), 5u);
    EXPECT_EQ(touches[0].phase, HeadlessHost::ScriptedTouch::BEGAN);
    EXPECT_EQ(touches[1].frame, 4);
    EXPECT_EQ(touches[1].id, 2);
    EXPECT_EQ(touches[1].x, -3);
    EXPECT_EQ(touches[1].y, 40);
    EXPECT_EQ(touches[2].phase, HeadlessHost::ScriptedTouch::ENDED);
    EXPECT_EQ(touches[3].phase, HeadlessHost::ScriptedTouch::CANCELLED);
    EXPECT_EQ(touches[4].phase, HeadlessHost::ScriptedTouch::KEY);
    EXPECT_EQ(touches[4].frame, 7);
    // A key entry fills `key` and has no id or position; the number after the word "key" is the
    // code.
    EXPECT_EQ(touches[4].key, 24);
}

TEST(HeadlessHostTouchScript, MalformedLinesNameTheLine) {
    // The frame is judged before the phase, so "-2 key 3" gets the message for a touch line
    // although it is a key line. An id too large for 32 bits counts as a malformed line, while a
    // well-formed key code outside 0 to 93 gets a message of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"0 began 1 10", "Touch script line 1: expected \"<frame> <phase> <id> <x> <y>\""},
        {"# ok\n0 began 1 10 20 30", "Touch script line 2: expected \"<frame> <phase> <id> <x> <y>\""},
        {"x began 1 10 20", "Touch script line 1: expected \"<frame> <phase> <id> <x> <y>\""},
        {"-1 began 1 10 20", "Touch script line 1: expected \"<frame> <phase> <id> <x> <y>\""},
        {"1 began 99999999999 1 1", "Touch script line 1: expected \"<frame> <phase> <id> <x> <y>\""},
        {"0 pressed 1 10 20", "Touch script line 1: unknown phase \"pressed\""},
        {"0 key", "Touch script line 1: expected \"<frame> key <code>\""},
        {"0 key 24 1", "Touch script line 1: expected \"<frame> key <code>\""},
        {"0 key y", "Touch script line 1: expected \"<frame> key <code>\""},
        {"0 key 94", "Touch script line 1: key code 94 outside 0 to 93"},
        {"-2 key 3", "Touch script line 1: expected \"<frame> <phase> <id> <x> <y>\""},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(support::messageOf<lang::Exception>([&] { HeadlessHost::parseTouchScript(text); }), message)
            << text;
    }
    EXPECT_EQ(
        support::messageOf<lang::Exception>([] { HeadlessHost::readTouchScript("/nonexistent/touches"); }),
        "Cannot read the touch script /nonexistent/touches: errno 2 (No such file or directory)");
    // On Linux a folder can be opened for reading and only the read itself fails, with errno 21,
    // so a successful open alone proves nothing.
    EXPECT_EQ(support::messageOf<lang::Exception>([] { HeadlessHost::readTouchScript("/"); }),
              "Cannot read the touch script /: errno 21 (Is a directory)");
}

/// Takes the host's events and forgets them.
struct IgnoredHostEvents : Host::Listener {
    void touchBegan(std::int32_t, int, int) override {}
    void touchMoved(std::int32_t, int, int) override {}
    void touchEnded(std::int32_t, int, int) override {}
    void touchCancelled(std::int32_t, int, int) override {}
    void keyPressed(int) override {}
    void keyReleased(int) override {}
    void activeChanged(bool) override {}
    void resized(int, int) override {}
};

TEST(HeadlessHost, AFrameTimeMakesTheProcessClockFollowTheFrames) {
    HeadlessHost host(16, 8);
    // The time is in microseconds: 20000 makes 50 frames a second. From here on the clock stands
    // still between polls.
    host.setFrameTime(20000);
    IgnoredHostEvents listener;
    const std::int64_t start = host.time();
    // 60000000 microseconds are one minute.
    EXPECT_EQ(start % 60000000, 0)
        << "the clock stops on a whole minute, so whole seconds fall on the same frames";
    // Each poll moves the clock on by one frame, so three polls make 3 x 20000 = 60000
    // microseconds, however long they really take.
    host.poll(listener);
    host.poll(listener);
    host.poll(listener);
    EXPECT_EQ(host.time() - start, 60000);
    EXPECT_EQ(lang::System::currentTimeMicros(), host.time()) << "the whole process sees the frame clock";
    // The frame clock belongs to the process and not to this host, so later tests would otherwise
    // still see it.
    lang::System::startClock();
}

TEST(HeadlessHost, AFrameTimedPollWaitsForTheWorkUnderWay) {
    IgnoredHostEvents listener;
    std::atomic<bool> posted{false};
    // Marks outside work as under way for as long as the scope lives. It moves into the worker's
    // function and ends with it, which is after `posted` is set.
    lang::OutsideWork::Scope work;
    std::thread worker([&posted, work = std::move(work)] {
        // Keeps the reply back long enough for the poll to begin. A poll that did not wait would
        // return while `posted` is still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        posted = true;
    });
    HeadlessHost host(16, 8);
    host.setFrameTime(20000);
    host.poll(listener);
    EXPECT_TRUE(posted) << "the frame starts once the reply is in";
    worker.join();
    lang::System::startClock();
}

TEST(HeadlessHost, AQuitSignalEndsTheWaitForTheWorkUnderWay) {
    IgnoredHostEvents listener;
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(QuitSignals::name(signal));
        // Made before the sender starts, because without the handlers the signal's default action
        // would end the test process. It lives for one round, and its end forgets the signal, so
        // the SIGINT round does not begin with SIGTERM already noted.
        const QuitSignals signals;
        lang::OutsideWork::Scope work; // a reply that does not come while the test lasts
        HeadlessHost host(16, 8);
        host.setFrameTime(20000);
        // Sends from a second thread, as this one is held in poll() when the signal is due.
        std::thread sender([signal] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(::getpid(), signal);
        });
        const auto start = std::chrono::steady_clock::now();
        host.poll(listener);
        // Taken before the join, so that only the poll is measured. The signal comes after about
        // 100 ms; the limit of 5 seconds leaves room for a slow machine.
        const auto waited = std::chrono::steady_clock::now() - start;
        sender.join();
        EXPECT_LT(waited, std::chrono::seconds(5)) << "rather than the whole wait for the reply";
        lang::System::startClock();
    }
}

TEST(HeadlessHost, MakesOnlyTheGles2Renderer) {
    HeadlessHost host(16, 8);
    // The first argument picks the renderer. A refused one leaves no GL host behind, and the same
    // host can still be initialized with another afterwards.
    EXPECT_FALSE(host.init(0, 16, false));
    EXPECT_EQ(host.glHost(), nullptr);
    ASSERT_TRUE(host.init(1, 16, false));
    ASSERT_NE(host.glHost(), nullptr);
    EXPECT_EQ(host.glHost()->width(), 16);
    host.close();
    // close() takes the GL host away, so a pointer got from glHost() must not be kept beyond it.
    EXPECT_EQ(host.glHost(), nullptr);
}

// Like a window, the headless screen has a depth buffer only when the application's configuration asks for
// one: the driver clears every buffer it makes, and each frame clears them again.
TEST(HeadlessHost, HasADepthBufferOnlyWhenAskedFor) {
    for (const bool depth : {false, true}) {
        HeadlessHost host(16, 8);
        ASSERT_TRUE(host.init(1, 32, depth));
        // Starts at -1, which is neither GL_NONE nor GL_RENDERBUFFER, so a query that writes
        // nothing cannot pass in either round.
        GLint type = -1;
        // Asks what is attached at the depth point of the framebuffer that init() left bound;
        // GL_NONE means that nothing is.
        gr::gles2::gl().getFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        EXPECT_EQ(type, depth ? GL_RENDERBUFFER : GL_NONE) << "depth " << depth;
        // A framebuffer without depth must be just as complete as one with it.
        EXPECT_EQ(gr::gles2::gl().checkFramebufferStatus(GL_FRAMEBUFFER),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        host.close();
    }
}

TEST(ShellFramebuffer, AnIncompleteFramebufferIsAnError) {
    // Provides the GL context that the calls below need, with a complete framebuffer bound.
    gr::gles2::HeadlessGLHost gl(8, 8);
    // "nothing thrown" is messageOf's answer when the call returns normally, so this is the
    // passing case of the check.
    EXPECT_EQ(support::messageOf<gr::GraphicsException>([] { detail::checkFramebufferComplete(); }),
              "nothing thrown");
    GLuint empty = 0;
    gr::gles2::gl().genFramebuffers(1, &empty);
    // A new framebuffer has no attachments, which GL ES counts as incomplete, so binding it is
    // enough to cause the error.
    gr::gles2::gl().bindFramebuffer(GL_FRAMEBUFFER, empty);
    const std::string message =
        support::messageOf<gr::GraphicsException>([] { detail::checkFramebufferComplete(); });
    // rfind with position 0 can match only at the start, so the message has to begin with this
    // text and may go on freely.
    EXPECT_EQ(message.rfind("Incomplete framebuffer: missing attachment", 0), 0u) << message;
    // The host's own framebuffer is bound again before the empty one is deleted; deleting the
    // bound one would make GL fall back to framebuffer 0.
    gr::gles2::gl().bindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer());
    gr::gles2::gl().deleteFramebuffers(1, &empty);
}

TEST(ShellOptions, ParsesTheShellsOwnOptionsAndKeepsTheRest) {
    const char* argv[] = {"prog", "--bundle",  "/b",    "--settings", "s.json",  "--headless", "--frames",
                          "5",    "--touches", "t.txt", "--capture",  "out.png", "--editor", "other.lua"};
    const ShellOptions options = ShellOptions::parse(static_cast<int>(std::size(argv)), argv);
    EXPECT_EQ(options.bundle, "/b");
    EXPECT_TRUE(options.headless);
    EXPECT_TRUE(options.editor);
    EXPECT_EQ(options.frames, 5);
    EXPECT_EQ(options.touches, "t.txt");
    EXPECT_EQ(options.capture, "out.png");
    // The program name stays first, followed by the words that are not options. --editor is a
    // switch and takes no value, so "other.lua" after it remains an argument.
    EXPECT_EQ(options.arguments, (std::vector<std::string>{"prog", "other.lua"}));
}

TEST(ShellOptions, EveryValueMayFollowAnEqualsSign) {
    const char* argv[] = {"prog",
                          "--bundle=/b",
                          "--settings=s.json",
                          "--frames=5",
                          "--touches=t.txt",
                          "--capture=a=b.png",
                          "--camera-frames=f",
                          "--headless"};
    const ShellOptions options = ShellOptions::parse(static_cast<int>(std::size(argv)), argv);
    EXPECT_EQ(options.bundle, "/b");
    EXPECT_EQ(options.settings, "s.json");
    EXPECT_EQ(options.frames, 5);
    EXPECT_EQ(options.touches, "t.txt");
    // Only the first equals sign parts the option from its value, so the file name may contain
    // more of them.
    EXPECT_EQ(options.capture, "a=b.png");
    EXPECT_EQ(options.cameraFrames, "f");
    EXPECT_EQ(options.arguments, std::vector<std::string>{"prog"});
}

TEST(ShellOptions, HelpAndVersionAreSwitchesAndADoubleDashEndsTheOptions) {
    struct Case {
        std::vector<const char*> argv;
        bool help;
        bool version;
        std::vector<std::string> arguments;
    };
    // Asking for help does not stop the parsing: "x.lua" is still kept. The double dash itself is
    // dropped, and what follows it is passed on unread, so "--help" after it leaves the help
    // switch off.
    const Case cases[] = {
        {{"prog", "-h"}, true, false, {"prog"}},
        {{"prog", "--help", "x.lua"}, true, false, {"prog", "x.lua"}},
        {{"prog", "--version"}, false, true, {"prog"}},
        {{"prog", "--", "--help", "-x"}, false, false, {"prog", "--help", "-x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.back());
        const ShellOptions options = ShellOptions::parse(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.version, c.version);
        EXPECT_EQ(options.arguments, c.arguments);
    }
}

TEST(ShellOptions, UsageListsEveryOptionAndTheStartUpWait) {
    const std::string usage = ShellOptions::usage("prog");
    // Only these pieces are looked for, so the layout of the text may change. An option added to
    // the parser has to be added here by hand.
    for (const char* text :
         {"Usage: prog ", "--bundle DIR", "--settings FILE", "--headless", "--frames N", "--touches FILE",
          "--script FILE", "--capture FILE", "--capture-at N:FILE", "--dt SECONDS", "--camera-frames DIR",
          "-h, --help", "--version", "1000 ms", "configureDelayMs", "ZELMAR_CONFIGURE_DELAY_MS", "began",
          "cancelled", "DISPLAY"}) {
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    }
}

TEST(ShellOptions, HeadlessRunsOneFrameUnlessToldOtherwise) {
    const char* headless[] = {"prog", "--headless"};
    EXPECT_EQ(ShellOptions::parse(2, headless).frames, 1);
    const char* desktop[] = {"prog"};
    // Zero cannot be confused with a count given by hand, as --frames starts at 1.
    EXPECT_EQ(ShellOptions::parse(1, desktop).frames, 0);
    const char* captures[] = {"prog", "--headless", "--capture-at", "599:main.png", "--capture-at=9:a.png"};
    // Frames count from 0, so capturing frame 599 takes 600 of them. The highest frame decides and
    // not the last one given, which here is 9.
    EXPECT_EQ(ShellOptions::parse(5, captures).frames, 600) << "a headless run lasts until its last capture";
    const char* scripted[] = {"prog", "--headless", "--script", "journey.script", "--capture-at", "9:a.png"};
    const ShellOptions options = ShellOptions::parse(6, scripted);
    EXPECT_EQ(options.script, "journey.script");
    // With a script, a capture does not set the length: frame 9 would otherwise have made it 10.
    EXPECT_EQ(options.frames, 0) << "the script ends the run";
}

TEST(ShellOptions, FrameTimeAndFrameCapturesAreRead) {
    const char* argv[] = {"prog", "--headless", "--dt", "0.05", "--frames", "20", "--capture-at", "3:a.png",
                          "--capture-at=3:dir/b:c.png", "--capture-at", "19:last.png"};
    const ShellOptions options = ShellOptions::parse(static_cast<int>(std::size(argv)), argv);
    EXPECT_DOUBLE_EQ(options.frameTime, 0.05);
    // Tells a frame time given by hand from the default of 1/60 second, which `frameTime` holds
    // when there is no --dt.
    EXPECT_TRUE(options.frameTimeGiven);
    ASSERT_EQ(options.captureAt.size(), 3u);
    // Captures keep the order of the command line, and two of them may name the same frame. Frame
    // 19 is the last that a run of 20 frames can capture.
    EXPECT_EQ(options.captureAt[0].frame, 3);
    EXPECT_EQ(options.captureAt[0].file, "a.png");
    EXPECT_EQ(options.captureAt[1].file, "dir/b:c.png") << "only the first colon ends the frame";
    EXPECT_EQ(options.captureAt[2].frame, 19);
    const char* defaults[] = {"prog", "--headless"};
    EXPECT_DOUBLE_EQ(ShellOptions::parse(2, defaults).frameTime, 1.0 / 60.0);
}

TEST(ShellOptions, BadCommandLinesAreRefused) {
    // A next word that begins with a dash is not taken as a value: "--frames -5" is told that a
    // number is missing, while "--frames=-5" has its -5 quoted back. An empty value counts as
    // missing too. The time 0.0000001 is above 0 but only a tenth of a microsecond, and is
    // refused. A capture must fall inside the run: with 5 frames, 0 to 4 are valid and 5 is not.
    // An option given twice is an error, even when one use has an equals sign, but --capture-at
    // may repeat.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"prog", "--frames"}, "--frames needs a number from 1 to 1000000000"},
        {{"prog", "--frames", "0"}, "--frames needs a number from 1 to 1000000000, not \"0\""},
        {{"prog", "--frames", "3x"}, "--frames needs a number from 1 to 1000000000, not \"3x\""},
        {{"prog", "--frames", "1000000001"},
         "--frames needs a number from 1 to 1000000000, not \"1000000001\""},
        {{"prog", "--frames=-5"}, "--frames needs a number from 1 to 1000000000, not \"-5\""},
        {{"prog", "--frames", "-5"}, "--frames needs a number from 1 to 1000000000"},
        {{"prog", "--bundle"}, "--bundle needs a folder"},
        {{"prog", "--bundle="}, "--bundle needs a folder"},
        {{"prog", "--settings", ""}, "--settings needs a file"},
        {{"prog", "--capture", "--headless"}, "--capture needs a file name"},
        {{"prog", "--touches="}, "--touches needs a file"},
        {{"prog", "--camera-frames"}, "--camera-frames needs a folder"},
        {{"prog", "--settings", "a.json", "--settings=b.json"}, "--settings is given twice"},
        {{"prog", "--capture=a.png", "--capture", "b.png"}, "--capture is given twice"},
        {{"prog", "--headless=yes"}, "--headless takes no value"},
        {{"prog", "--dt", "0"}, "--dt needs a number of seconds above 0 and at most 0.1, not \"0\""},
        {{"prog", "--dt=0.2"}, "--dt needs a number of seconds above 0 and at most 0.1, not \"0.2\""},
        {{"prog", "--dt=nan"}, "--dt needs a number of seconds above 0 and at most 0.1, not \"nan\""},
        {{"prog", "--dt=1/60"}, "--dt needs a number of seconds above 0 and at most 0.1, not \"1/60\""},
        {{"prog", "--dt=0.0000001"},
         "--dt needs a number of seconds above 0 and at most 0.1, not \"0.0000001\""},
        {{"prog", "--dt", "0.02", "--dt", "0.03"}, "--dt is given twice"},
        {{"prog", "--capture-at", "a.png"},
         "--capture-at needs FRAME:FILE, a frame from 0 to 999999999 and a file name, not \"a.png\""},
        {{"prog", "--capture-at=3:"},
         "--capture-at needs FRAME:FILE, a frame from 0 to 999999999 and a file name, not \"3:\""},
        {{"prog", "--capture-at=:a.png"},
         "--capture-at needs FRAME:FILE, a frame from 0 to 999999999 and a file name, not \":a.png\""},
        {{"prog", "--capture-at=+3:a.png"},
         "--capture-at needs FRAME:FILE, a frame from 0 to 999999999 and a file name, not \"+3:a.png\""},
        {{"prog", "--capture-at=1000000000:a.png"},
         "--capture-at needs FRAME:FILE, a frame from 0 to 999999999 and a file name, not "
         "\"1000000000:a.png\""},
        {{"prog", "--headless", "--frames", "600", "--capture-at", "600:a.png"},
         "--capture-at asks for frame 600, but the run ends after 600 frames (frames count from 0)"},
        {{"prog", "--frames", "5", "--capture-at", "2:a.png", "--capture-at", "5:b.png"},
         "--capture-at asks for frame 5, but the run ends after 5 frames (frames count from 0)"},
        {{"prog", "--fullscreen"}, "Unknown option --fullscreen; --help lists the options"},
        {{"prog", "--fullscreen=1"}, "Unknown option --fullscreen; --help lists the options"},
        {{"prog", "-x"}, "Unknown option -x; --help lists the options"},
        {{"prog", "-"}, "Unknown option -; --help lists the options"},
        {{"prog", "-headless"}, "Unknown option -headless; --help lists the options"},
        {{"prog", "--headless", "--script", "s", "--frames", "3"},
         "--script plays its own touches, takes its own captures and ends the run: give it without --frames"},
        {{"prog", "--headless", "--touches=t", "--script=s"},
         "--script plays its own touches, takes its own captures and ends the run: give it without "
         "--touches"},
        {{"prog", "--headless", "--script=s", "--capture", "a.png"},
         "--script plays its own touches, takes its own captures and ends the run: give it without "
         "--capture"},
    };
    for (const auto& [argv, message] : cases) {
        // The count comes from the list itself, so each case may have its own number of words.
        EXPECT_EQ(support::messageOf<lang::Exception>(
                      [&] { ShellOptions::parse(static_cast<int>(argv.size()), argv.data()); }),
                  message);
    }
}

TEST(ShellOptions, BundleComesFromTheOptionThenTheEnvironmentThenTheBuild) {
    ::unsetenv("ZELMAR_BUNDLE");
    // With no option and no variable, the build's folder is used. The result ends in one slash,
    // which is added where it is missing and not doubled where it is there.
    EXPECT_EQ(chooseBundleFolder("", "/build"), "/build/");
    ::setenv("ZELMAR_BUNDLE", "/env/", 1);
    EXPECT_EQ(chooseBundleFolder("", "/build"), "/env/");
    // The variable is still set here, so this shows the option winning over both other sources.
    EXPECT_EQ(chooseBundleFolder("/option", "/build"), "/option/");
    ::unsetenv("ZELMAR_BUNDLE");
}

TEST(ShellOptions, DirectoriesFollowXdgAndArePrivate) {
    const io::test::TemporaryFolder folder;
    const std::string& root = folder.path();
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    // Reads the XDG variables, so they have to be set first. Both point into the temporary folder,
    // which keeps the test away from the user's real data and cache.
    setUpDirectories("/bundle");
    EXPECT_EQ(io::detail::bundlePath(), "/bundle/");
    EXPECT_EQ(io::detail::appdataPath(), root + "/data/dashmoor-companion/");
    EXPECT_EQ(io::detail::fileCachePath(), root + "/cache/dashmoor-companion/");
    struct stat info {};
    ASSERT_EQ(::stat((root + "/data/dashmoor-companion").c_str(), &info), 0);
    // The mask leaves out the bits for the file type; 0700 gives access to the owner alone.
    // Neither folder existed before the call, so it also had to create them.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((root + "/cache/dashmoor-companion").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CACHE_HOME");
}

} // namespace
} // namespace framework
