/*
 * Checks the script parser by the fields and error texts it yields, and the playback by stepping
 * scripts one frame at a time. In a playback, runScript numbers the frame, lets the script act on
 * the recorder and then logs that frame's messages, which the script can meet at its next step.
 * Captures arrive through a callback that the test installs. A run that fails ends early and
 * leaves its reason in error(), whereas a script that cannot be parsed or read throws.
 */
#include <framework/RunScript.h>
#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <string>
#include <support/ExceptionMessage.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace framework {
namespace {

/// Writes what a script hands the host as "<frame> <what>" lines.
class ScriptRecorder : public Host::Listener {
public:
    void touchBegan(std::int32_t id, int x, int y) override { add("began", id, x, y); }
    void touchMoved(std::int32_t id, int x, int y) override { add("moved", id, x, y); }
    void touchEnded(std::int32_t id, int x, int y) override { add("ended", id, x, y); }
    void touchCancelled(std::int32_t id, int x, int y) override { add("cancelled", id, x, y); }
    void keyPressed(int key) override {
        seen.push_back(std::to_string(frame) + " down " + std::to_string(key));
    }
    void keyReleased(int key) override {
        seen.push_back(std::to_string(frame) + " up " + std::to_string(key));
    }
    // Activity and size changes leave no entry, so an expected list holds touches and keys alone.
    void activeChanged(bool) override {}
    void resized(int, int) override {}

    // Set by runScript before each step; the recorder does not advance it, so entries made within
    // one step share a number.
    int frame = 0;
    // A touch reads "6 began 1 0 0" (frame, phase, id, x, y) and a key "2 down 24" (frame,
    // direction, code).
    std::vector<std::string> seen;

private:
    void add(const char* phase, std::int32_t id, int x, int y) {
        seen.push_back(std::to_string(frame) + " " + phase + " " + std::to_string(id) + " " +
                       std::to_string(x) + " " + std::to_string(y));
    }
};

// Goes through the real log, because log messages are what a wait listens for. The text is passed
// as an argument to "%s", so a percent sign in it is not read as a format.
void logInfo(const char* message) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "%s", message);
}

/// Steps `script` until it ends (at most 1000 frames), logging `messages[frame]` in each frame's update, as
/// the application would; returns the number of frames that ran.
int runScript(RunScript& script, ScriptRecorder& recorder,
              const std::vector<std::pair<int, const char*>>& messages = {}) {
    for (int frame = 0; frame < 1000; ++frame) {
        recorder.frame = frame;
        if (!script.step(frame, recorder)) {
            // The step that returns false counts as no frame: if steps 0 to 11 return true and
            // step 12 returns false, the result is 12.
            return frame;
        }
        // The whole list is scanned in each frame, so messages need no order and several may share
        // a frame.
        for (const auto& [at, message] : messages) {
            if (at == frame) {
                logInfo(message);
            }
        }
    }
    // Reached only by a script still running after 1000 steps, so a test that expects fewer frames
    // fails instead of hanging.
    return 1000;
}

TEST(RunScript, ReadsEveryCommand) {
    const std::vector<RunScript::Command> commands = RunScript::parse(
        "# a comment\n"
        "\n"
        "wait \"> MainState\"\n"
        "  wait \"say \\\"hi\\\" \\\\ now\" 90   # a comment after the command\n"
        "frames 0\n"
        "tap 10 -20\n"
        "drag 1 2 3 4\n"
        "drag 1 2 3 4 7\n"
        "key 24\n"
        "capture shots/main.png\n"
        "capture \"with space.png\"\r\n");
    ASSERT_EQ(commands.size(), 9u);
    EXPECT_EQ(commands[0].kind, RunScript::Command::WAIT);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[0].text, "> MainState");
    EXPECT_EQ(commands[0].count, RunScript::DEFAULT_WAIT_FRAMES);
    // Within quotes, an escaped quote and an escaped backslash each come out as the bare
    // character. The comment after the 90 is dropped.
    EXPECT_EQ(commands[1].text, "say \"hi\" \\ now");
    EXPECT_EQ(commands[1].count, 90);
    EXPECT_EQ(commands[2].kind, RunScript::Command::FRAMES);
    EXPECT_EQ(commands[2].count, 0);
    EXPECT_EQ(commands[3].kind, RunScript::Command::TAP);
    EXPECT_EQ(commands[3].y, -20);
    EXPECT_EQ(commands[4].kind, RunScript::Command::DRAG);
    EXPECT_EQ(commands[4].count, 10) << "the default number of moves";
    EXPECT_EQ(commands[5].toX, 3);
    EXPECT_EQ(commands[5].toY, 4);
    EXPECT_EQ(commands[5].count, 7);
    EXPECT_EQ(commands[6].kind, RunScript::Command::KEY);
    // The key code travels in `count`, the same field that holds frames for a wait and moves for a
    // drag.
    EXPECT_EQ(commands[6].count, 24);
    EXPECT_EQ(commands[7].kind, RunScript::Command::CAPTURE);
    EXPECT_EQ(commands[7].text, "shots/main.png");
    // Quotes let a name hold a space, and the carriage return before this line's newline does not
    // become part of the name.
    EXPECT_EQ(commands[8].text, "with space.png");
    EXPECT_EQ(commands[8].line, 11);
}

TEST(RunScript, MalformedLinesNameTheirLine) {
    // The whole message is compared, so wording and limits are both pinned. Several values sit one
    // step outside their range: 16385 for a coordinate, 94 for a key code, 0 for the moves of a
    // drag. Texts with zero bytes give their length, since a plain literal would end at the first
    // one: the "tap" text with the odd bytes is 13 bytes long.
    const std::pair<std::string, std::string> cases[] = {
        {"jump 3", "Script line 1: unknown command \"jump\" (wait, frames, tap, drag, key or capture)"},
        {"wait", "Script line 1: expected \"wait \"TEXT\" [FRAMES]\""},
        {"wait \"open", "Script line 1: a quoted text has no closing \""},
        {"wait \"\"", "Script line 1: a quoted text is empty"},
        {"wait x 0", "Script line 1: the frame limit must be a number from 1 to 1000000000, not \"0\""},
        {"\nframes -1",
         "Script line 2: the number of frames must be a number from 0 to 1000000000, not \"-1\""},
        {"frames 1 2", "Script line 1: expected \"frames N\""},
        {"tap 1", "Script line 1: expected \"tap X Y\""},
        {"tap 1 y", "Script line 1: a coordinate must be a number from -16384 to 16384, not \"y\""},
        {"tap 1 16385", "Script line 1: a coordinate must be a number from -16384 to 16384, not \"16385\""},
        {"tap -16385 1", "Script line 1: a coordinate must be a number from -16384 to 16384, not \"-16385\""},
        {"drag -2147483648 0 2147483647 0 2",
         "Script line 1: a coordinate must be a number from -16384 to 16384, not \"-2147483648\""},
        {"tap 1 99999999999", "Script line 1: a coordinate must be a number from -16384 to 16384, not "
                              "\"99999999999\""},
        // Every byte of a word counts, a zero byte too; the message shows the bytes it cannot print.
        {std::string("tap -3\0\0\xff\0~ 1", 13),
         "Script line 1: a coordinate must be a number from -16384 to 16384, not "
         "\"-3\\x00\\x00\\xff\\x00~\""},
        {std::string("key 2\0", 6),
         "Script line 1: the key code must be a number from 0 to 93, not \"2\\x00\""},
        {std::string("frames 1\0 ", 10),
         "Script line 1: the number of frames must be a number from 0 to 1000000000, not \"1\\x00\""},
        {"drag 1 2 3", "Script line 1: expected \"drag X Y TO_X TO_Y [MOVES]\""},
        {"drag 1 2 3 4 0", "Script line 1: the number of moves must be a number from 1 to 1000, not \"0\""},
        {"key 94", "Script line 1: the key code must be a number from 0 to 93, not \"94\""},
        {"capture", "Script line 1: expected \"capture FILE\""},
    };
    for (const auto& [text, message] : cases) {
        // messageOf answers "nothing thrown" when the call succeeds, so a malformed line that is
        // accepted fails the comparison as well.
        EXPECT_EQ(support::messageOf<lang::Exception>([&] { RunScript::parse(text); }), message) << text;
    }
}

TEST(RunScript, AFileThatCannotBeReadIsNamed) {
    EXPECT_EQ(support::messageOf<lang::Exception>([] { RunScript::read("/nonexistent/script"); }),
              "Cannot read the script /nonexistent/script: errno 2 (No such file or directory)");
    io::test::TemporaryFolder folder;
    const std::string path = folder.path() + "/bad.script";
    io::test::writeFile(path, "frames x\n");
    EXPECT_EQ(support::messageOf<lang::Exception>([&] { RunScript::read(path); }),
              path + ":1: the number of frames must be a number from 0 to 1000000000, not \"x\"");
    // A FIFO that nobody writes would hold the reader in open() for good.
    const std::string fifo = folder.path() + "/fifo.script";
    // Mode 0600 gives the owner read and write access, so the refusal expected below is about the
    // kind of file and not about permission.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(support::messageOf<lang::Exception>([&] { RunScript::read(fifo); }),
              "Cannot read the script " + fifo + ": it is not a regular file");
    // A folder is reported with the system's errno 21, not with the regular-file message that the
    // FIFO gets.
    EXPECT_EQ(support::messageOf<lang::Exception>([&] { RunScript::read(folder.path()); }),
              "Cannot read the script " + folder.path() + ": errno 21 (Is a directory)");
}

// The frames add up as follows: the tap takes 0 and 1, the key 2, the pause 3 to 5, the drag 6 to
// 10 (one to begin, three moves, one to end) and the capture 11. Step 12 finds nothing left and
// returns false.
TEST(RunScript, EachCommandTakesItsFramesAndTheRunEndsAfterTheLast) {
    RunScript script(RunScript::parse("tap 5 6\n"
                                      "key 24\n"
                                      "frames 3\n"
                                      "drag 0 0 30 -60 3\n"
                                      "capture a.png\n"));
    std::vector<std::string> captures;
    script.setCapture(
        [&](int frame, const std::string& file) { captures.push_back(std::to_string(frame) + " " + file); });
    ScriptRecorder recorder;
    EXPECT_EQ(runScript(script, recorder), 12);
    // Three moves split the way from 0,0 to 30,-60 into thirds: 10,-20, then 20,-40, then the end
    // point itself. The touch ends where the last move left it, and a key goes down and up within
    // one frame.
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{"0 began 1 5 6", "1 ended 1 5 6", "2 down 24", "2 up 24",
                                        "6 began 1 0 0", "7 moved 1 10 -20", "8 moved 1 20 -40",
                                        "9 moved 1 30 -60", "10 ended 1 30 -60"}));
    EXPECT_EQ(captures, std::vector<std::string>{"11 a.png"});
    EXPECT_EQ(script.error(), "");
}

// Each axis spans 32768, twice the largest coordinate, and four moves cover 8192 each: -16384,
// -8192, 0, 8192, 16384. With the frames that begin and end the touch this makes six.
TEST(RunScript, ADragAcrossTheWholeRangeMovesInEvenSteps) {
    const int far = RunScript::MAX_COORDINATE;
    RunScript script(RunScript::parse("drag -16384 16384 16384 -16384 4\n"));
    ScriptRecorder recorder;
    EXPECT_EQ(runScript(script, recorder), 6);
    const auto at = [](int frame, const char* phase, int x, int y) {
        return std::to_string(frame) + " " + phase + " 1 " + std::to_string(x) + " " + std::to_string(y);
    };
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{at(0, "began", -far, far), at(1, "moved", -far / 2, far / 2),
                                        at(2, "moved", 0, 0), at(3, "moved", far / 2, -far / 2),
                                        at(4, "moved", far, -far), at(5, "ended", far, -far)}));
}

TEST(RunScript, AWaitFollowsTheLogInOrder) {
    // The first wait is met in frame 4's update, so the capture comes in frame 5. It passes over the "ready"
    // of frame 2, so the two waits for "ready" are met by the loggings of frames 7 and 9.
    RunScript script(RunScript::parse("wait \"> Main\"\n"
                                      "capture main.png\n"
                                      "wait ready\n"
                                      "wait ready\n"
                                      "capture ready.png\n"));
    std::vector<std::string> captures;
    script.setCapture(
        [&](int frame, const std::string& file) { captures.push_back(std::to_string(frame) + " " + file); });
    ScriptRecorder recorder;
    // "> MainState" meets the wait for "> Main", since a message only has to hold the text. The
    // second capture takes frame 10, so step 11 is the one that returns false.
    EXPECT_EQ(runScript(script, recorder, {{2, "ready"}, {4, "> MainState"}, {7, "ready"}, {9, "ready"}}),
              11);
    EXPECT_EQ(captures, (std::vector<std::string>{"5 main.png", "10 ready.png"}));
    EXPECT_EQ(script.error(), "");
}

TEST(RunScript, AWaitThatIsNotMetInTimeFailsTheRun) {
    RunScript script(RunScript::parse("frames 2\n"
                                      "wait \"> MainState\" 5\n"
                                      "capture never.png\n"));
    bool captured = false;
    script.setCapture([&](int, const std::string&) { captured = true; });
    ScriptRecorder recorder;
    // The pause uses frames 0 and 1 and the wait its five, so step 7 fails the run. The message
    // planned for frame 20 is never logged; a player that ignored the limit would reach it and go
    // on to the capture.
    EXPECT_EQ(runScript(script, recorder, {{20, "> MainState"}}), 7) << "frames 2 to 6 wait";
    EXPECT_EQ(script.error(), "Script line 2: no log message held \"> MainState\" within 5 frames");
    EXPECT_FALSE(captured);
    EXPECT_FALSE(script.step(8, recorder)) << "a failed script stays over";

    // A script read from a file names the file and the line.
    RunScript fromFile(RunScript::parse("frames 2\nwait \"> MainState\" 5\n"), "journey/race.script");
    ScriptRecorder fileRecorder;
    EXPECT_EQ(runScript(fromFile, fileRecorder, {{20, "> MainState"}}), 7);
    EXPECT_EQ(fromFile.error(), "journey/race.script:2: no log message held \"> MainState\" within 5 frames");
}

TEST(RunScript, MessagesFromOtherThreadsMeetAWait) {
    RunScript script(RunScript::parse("wait \"from a worker\" 10\n"));
    // The message is logged after the script is made and before its first step, and the join makes
    // sure it is complete by then. The wait must therefore count messages from before frame 0.
    std::thread worker([] { logInfo("from a worker"); });
    worker.join();
    ScriptRecorder recorder;
    EXPECT_EQ(runScript(script, recorder), 0) << "a wait already met takes no frame";
    EXPECT_EQ(script.error(), "");
}

} // namespace
} // namespace framework
