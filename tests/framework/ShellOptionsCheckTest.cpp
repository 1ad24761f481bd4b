// What the shell looks at before a run: every file and folder the command line names.

#include <cstdlib>
#include <framework/ShellOptions.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <lang/Exception.h>
#include <string>
#include <support/ExceptionMessage.h>
#include <sys/stat.h>

namespace framework {
namespace {

// Each test gets a fresh temporary folder, filled by SetUp() with one entry for each way a named
// path can be good or bad. The cases then name paths under m_root and compare the whole message,
// so a wrong path or errno in it fails too.
class ShellOptionsCheckTest : public ::testing::Test {
protected:
    // The variable goes first because a value inherited from the caller's environment would name a
    // settings file even in the case that names nothing. A failed ASSERT in a helper returns from
    // that helper alone, but gtest then skips the test body.
    void SetUp() override {
        ::unsetenv("ZELMAR_SETTINGS");
        write("settings.json", "{}");
        folder("settings-folder");
        // Five fields on each line: "0 began 1 10 10" is frame 0, phase began, id 1, x 10, y 10.
        // The same file also serves as a malformed run script.
        write("touches.txt", "0 began 1 10 10\n1 ended 1 10 10\n");
        // Four fields, so the line ends before its y.
        write("bad-touches.txt", "0 began 1 10\n");
        // The capture path is absolute, built from m_root, so it does not depend on the working
        // directory. Its folder "shots" is made a little further down, before any check runs.
        write("journey.script", "wait \"> MainState\"\ncapture " + m_root + "shots/main.png\n");
        write("capture-nowhere.script", "capture " + m_root + "gone/main.png\n");
        folder("shots");
        folder("frames");
        // The header announces 2 x 2 pixels with a maximum of 255, one byte each, so the four
        // bytes after it complete the frame.
        write("frames/0001.pgm", std::string("P5\n2 2\n255\n") + std::string(4, '\x80'));
        write("frames/notes.txt", "not a frame");
        folder("no-frames");
        write("no-frames/notes.txt", "not a frame");
        folder("broken-frames");
        // The same header with none of its four pixel bytes. Together with the fake PNG, the
        // folder has files with the right extensions and still no frame that reads.
        write("broken-frames/0001.pgm", "P5\n2 2\n255\n");
        write("broken-frames/0002.png", "not a png");
        folder("bundle");
        folder("bundle/data");
        write("bundle/config.lua", "renderer = { \"gles2\" }\n");
        folder("bundle-without-data");
        // The empty file is enough to make data/ the one thing this bundle lacks.
        write("bundle-without-data/config.lua", "");
        folder("bundle-without-config");
        folder("bundle-without-config/data");
        // FIFOs that nobody writes: an open of one waits for a writer.
        fifo("fifo");
        folder("fifo-frames");
        // A complete frame beside the FIFO, so that the folder cannot be refused for holding no
        // readable frame and the message has to be about 0001.png.
        write("fifo-frames/0002.pgm", std::string("P5\n2 2\n255\n") + std::string(4, '\x80'));
        fifo("fifo-frames/0001.png");
        folder("fifo-bundle");
        folder("fifo-bundle/data");
        fifo("fifo-bundle/config.lua");
    }

    // ASSERT_EQ returns without a value on failure, which is why this helper and folder() have to
    // return void.
    void fifo(const std::string& name) { ASSERT_EQ(::mkfifo((m_root + name).c_str(), 0600), 0); }

    // The environment belongs to the process, not to the fixture, so a value left behind would
    // reach the tests that run after this one.
    void TearDown() override { ::unsetenv("ZELMAR_SETTINGS"); }

    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next step. Binary mode keeps the bytes as given. The stream creates no folders, so the
    // one that holds the file must be made first.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(m_root + name, std::ios::binary) << text;
    }

    // mkdir() makes one level only, so a parent has to come before its child, as "bundle" does
    // before "bundle/data". A name that exists already fails the assertion.
    void folder(const std::string& name) { ASSERT_EQ(::mkdir((m_root + name).c_str(), 0700), 0); }

    // Must stay declared before m_root: members are initialised in the order of declaration, and
    // m_root is built from this one's path.
    io::test::TemporaryFolder m_folder;
    const std::string m_root = m_folder.path() + "/";
};

TEST_F(ShellOptionsCheckTest, EveryNamedFileIsCheckedBeforeTheRun) {
    const std::string& r = m_root;
    struct Case {
        const char* name;
        // Puts one case's paths and flags into fresh options. The environment cases leave the
        // options alone and set the process variable instead.
        std::function<void(ShellOptions&)> set;
        std::string message; // empty when the check passes
    };
    const Case cases[] = {
        {"nothing named", [](ShellOptions&) {}, ""},
        {"settings", [&](ShellOptions& o) { o.settings = r + "settings.json"; }, ""},
        {"missing settings", [&](ShellOptions& o) { o.settings = r + "none.json"; },
         "Cannot read the settings file " + r + "none.json: errno 2 (No such file or directory)"},
        {"settings folder", [&](ShellOptions& o) { o.settings = r + "settings-folder"; },
         "Cannot read the settings file " + r + "settings-folder: errno 21 (Is a directory)"},
        {"settings FIFO", [&](ShellOptions& o) { o.settings = r + "fifo"; },
         "Cannot read the settings file " + r + "fifo: it is not a regular file"},
        {"settings FIFO from the environment",
         [&](ShellOptions&) { ::setenv("ZELMAR_SETTINGS", (r + "fifo").c_str(), 1); },
         "Cannot read the settings file " + r + "fifo: it is not a regular file"},
        {"touches FIFO",
         [&](ShellOptions& o) {
             // A touch script is refused with a window, as a case below shows, so the flag leaves
             // the FIFO as the only thing wrong.
             o.headless = true;
             o.touches = r + "fifo";
         },
         "Cannot read the touch script " + r + "fifo: it is not a regular file"},
        {"script FIFO",
         [&](ShellOptions& o) {
             o.headless = true;
             o.script = r + "fifo";
         },
         "Cannot read the script " + r + "fifo: it is not a regular file"},
        {"camera frames with a FIFO", [&](ShellOptions& o) { o.cameraFrames = r + "fifo-frames"; },
         "The camera frames folder " + r + "fifo-frames holds 0001.png, which is not a regular file"},
        {"settings from the environment",
         [&](ShellOptions&) { ::setenv("ZELMAR_SETTINGS", (r + "gone.json").c_str(), 1); },
         "Cannot read the settings file " + r + "gone.json: errno 2 (No such file or directory)"},
        {"touches",
         [&](ShellOptions& o) {
             o.headless = true;
             o.touches = r + "touches.txt";
         },
         ""},
        {"touches with a window", [&](ShellOptions& o) { o.touches = r + "touches.txt"; },
         "--touches plays a touch script only with --headless"},
        {"missing touches",
         [&](ShellOptions& o) {
             o.headless = true;
             o.touches = r + "none.txt";
         },
         "Cannot read the touch script " + r + "none.txt: errno 2 (No such file or directory)"},
        {"malformed touches",
         [&](ShellOptions& o) {
             o.headless = true;
             o.touches = r + "bad-touches.txt";
         },
         r + "bad-touches.txt: Touch script line 1: expected \"<frame> <phase> <id> <x> <y>\""},
        {"script",
         [&](ShellOptions& o) {
             o.headless = true;
             o.script = r + "journey.script";
         },
         ""},
        {"script with a window", [&](ShellOptions& o) { o.script = r + "journey.script"; },
         "--script plays a run script only with --headless"},
        {"malformed script",
         [&](ShellOptions& o) {
             // The touch script is well formed as such, but read as a run script its first word
             // "0" stands where a command belongs.
             o.headless = true;
             o.script = r + "touches.txt";
         },
         r + "touches.txt:1: unknown command \"0\" (wait, frames, tap, drag, key or capture)"},
        {"script capturing into a missing folder",
         [&](ShellOptions& o) {
             // The script itself parses; what fails is the folder of the capture it names, with
             // the same message that a capture option gets.
             o.headless = true;
             o.script = r + "capture-nowhere.script";
         },
         "Cannot write the capture " + r + "gone/main.png: folder " + r +
             "gone: errno 2 (No such file or directory)"},
        {"capture", [&](ShellOptions& o) { o.capture = r + "shots/frame.png"; }, ""},
        {"capture as JPEG", [&](ShellOptions& o) { o.capture = r + "shots/frame.JPG"; }, ""},
        {"capture in a missing folder", [&](ShellOptions& o) { o.capture = r + "gone/frame.png"; },
         "Cannot write the capture " + r + "gone/frame.png: folder " + r +
             "gone: errno 2 (No such file or directory)"},
        {"capture below a file", [&](ShellOptions& o) { o.capture = r + "settings.json/frame.png"; },
         "Cannot write the capture " + r + "settings.json/frame.png: folder " + r +
             "settings.json: errno 20 (Not a directory)"},
        {"capture naming a folder", [&](ShellOptions& o) { o.capture = r + "shots"; },
         "Cannot write the capture " + r + "shots: it names a folder"},
        {"capture with a trailing slash", [&](ShellOptions& o) { o.capture = r + "shots/"; },
         "Cannot write the capture " + r + "shots/: it names a folder"},
        {"capture of an unknown kind", [&](ShellOptions& o) { o.capture = r + "shots/frame.gif"; },
         "Cannot write the capture " + r +
             "shots/frame.gif: no image writer knows its extension; use .png, .jpg or .webp"},
        {"capture without extension", [&](ShellOptions& o) { o.capture = r + "shots/frame"; },
         "Cannot write the capture " + r +
             "shots/frame: no image writer knows its extension; use .png, .jpg or .webp"},
        {"frame captures",
         [&](ShellOptions& o) {
             // Frames count from zero: 0 is the first and 9 the tenth.
             o.captureAt = {{0, r + "shots/first.png"}, {9, r + "shots/tenth.webp"}};
         },
         ""},
        {"a frame capture in a missing folder",
         [&](ShellOptions& o) {
             // The first entry is good and the second is not, so a check that stopped after the
             // first entry would pass here by mistake.
             o.captureAt = {{0, r + "shots/first.png"}, {9, r + "gone/tenth.png"}};
         },
         "Cannot write the capture " + r + "gone/tenth.png: folder " + r +
             "gone: errno 2 (No such file or directory)"},
        {"frame time headless",
         [&](ShellOptions& o) {
             o.headless = true;
             o.frameTimeGiven = true;
         },
         ""},
        {"frame time with a window", [&](ShellOptions& o) { o.frameTimeGiven = true; },
         "--dt sets the frame time only with --headless"},
        {"camera frames", [&](ShellOptions& o) { o.cameraFrames = r + "frames"; }, ""},
        {"missing camera frames", [&](ShellOptions& o) { o.cameraFrames = r + "gone"; },
         "Cannot open the camera frames folder " + r + "gone: errno 2 (No such file or directory)"},
        {"camera frames without frames", [&](ShellOptions& o) { o.cameraFrames = r + "no-frames"; },
         "The camera frames folder " + r + "no-frames holds no readable frame (.pgm or .png)"},
        {"camera frames that do not read", [&](ShellOptions& o) { o.cameraFrames = r + "broken-frames"; },
         "The camera frames folder " + r + "broken-frames holds no readable frame (.pgm or .png)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellOptions options;
        c.set(options);
        // messageOf() gives "nothing thrown" when the check passes, which the comparison below
        // puts in place of an empty expected message.
        const std::string message = support::messageOf<lang::Exception>([&] { options.check(); });
        EXPECT_EQ(message, c.message.empty() ? "nothing thrown" : c.message);
        ::unsetenv("ZELMAR_SETTINGS");
    }
    // The "capture" case named shots/frame.png and passed. stat() must still fail on it, which
    // shows that checking a capture path does not create the file.
    struct stat status {};
    EXPECT_NE(::stat((r + "shots/frame.png").c_str(), &status), 0) << "the check writes nothing";
}

TEST_F(ShellOptionsCheckTest, ABundleHoldsDataAndItsConfiguration) {
    const std::string& r = m_root;
    // Each pair holds a name below m_root and the full result expected for it. "settings.json"
    // exists but is a file, hence errno 20 rather than 2.
    const std::pair<std::string, std::string> cases[] = {
        {"bundle", "nothing thrown"},
        {"bundle/", "nothing thrown"},
        {"gone", "Cannot open the bundle " + r + "gone: errno 2 (No such file or directory)"},
        {"settings.json", "Cannot open the bundle " + r + "settings.json: errno 20 (Not a directory)"},
        {"bundle-without-data", "The bundle " + r + "bundle-without-data has no data/ folder"},
        {"bundle-without-config", "Cannot read config.lua in the bundle " + r +
                                      "bundle-without-config: errno 2 (No such file or directory)"},
        {"fifo-bundle",
         "Cannot read config.lua in the bundle " + r + "fifo-bundle: it is not a regular file"},
    };
    for (const auto& [bundle, message] : cases) {
        SCOPED_TRACE(bundle);
        EXPECT_EQ(support::messageOf<lang::Exception>([&] { checkBundle(r + bundle, "config.lua"); }),
                  message);
    }
    // The good bundle again with another configuration name: the name passed in decides which file
    // is looked for, and config.lua does not stand in for it.
    EXPECT_EQ(support::messageOf<lang::Exception>([&] { checkBundle(r + "bundle", "other.lua"); }),
              "Cannot read other.lua in the bundle " + r + "bundle: errno 2 (No such file or directory)");
}

TEST(ShellOptionsConfigName, TheFirstArgumentNamesTheConfiguration) {
    ShellOptions options;
    // The first entry is the program itself, so a list of one names no configuration and the
    // default applies.
    options.arguments = {"prog"};
    EXPECT_EQ(options.configName(), "config.lua");
    // Only the entry after the program counts; "more" has no effect on the name.
    options.arguments = {"prog", "other.lua", "more"};
    EXPECT_EQ(options.configName(), "other.lua");
}

} // namespace
} // namespace framework
