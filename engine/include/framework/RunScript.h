#pragma once

#include <atomic>
#include <deque>
#include <framework/AppController.h>
#include <framework/Host.h>
#include <functional>
#include <lang/log/Listener.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace framework {

/// A script for a headless run that follows what the program logs rather than frame numbers, so that it
/// does not depend on how many frames a server takes to answer. One command per line; blank lines and
/// lines starting with "#" are skipped; text in double quotes may hold \" and \\:
///
/// ```
/// # wait (at most 600 frames) until a log message holds "> MainState"
/// wait "> MainState" 600
/// frames 30                   # let 30 frames pass
/// capture main.png            # write this frame
/// tap 512 384                 # touch down in this frame, up in the next
/// drag 100 600 400 300 20     # down, 20 moves (one per frame), up
/// key 24                      # press and release key code 24
/// ```
///
/// Every command acts in the frame the script is at and the next command starts in the next frame, except:
/// `wait` lets frames pass until a log message logged after the one the previous `wait` matched holds its
/// text (none when one already does) and fails the run when the frame limit (default DEFAULT_WAIT_FRAMES)
/// passes first; `frames N` lets N frames pass; `tap` takes 2 frames and `drag` its moves plus 2. The run
/// ends after the frame of the last command. Touches use the finger id 1; their coordinates lie within
/// ±MAX_COORDINATE. A number is the whole of its word: "-3" followed by any other byte is no number.
///
/// The host calls step() at the start of each frame; main thread only, except for the log records, which
/// may come from any thread.
class RunScript : private lang::log::Listener {
public:
    /// How many frames a `wait` without a limit waits.
    static constexpr int DEFAULT_WAIT_FRAMES = 3600;
    /// The bound of a touch's coordinates, either side of 0: the size of the largest screen.
    static constexpr int MAX_COORDINATE = AppController::MAX_SCREEN_SIZE;

    /// One line of the script.
    struct Command {
        enum Kind { WAIT, FRAMES, TAP, DRAG, KEY, CAPTURE };
        Kind kind = FRAMES;
        /// The script's line, from 1.
        int line = 0;
        /// WAIT: the text to find; CAPTURE: the file.
        std::string text;
        /// WAIT: the most frames; FRAMES: the frames; DRAG: the moves; KEY: the key code.
        int count = 0;
        int x = 0;
        int y = 0;
        /// DRAG: where the touch ends.
        int toX = 0;
        int toY = 0;
    };

    /// Parses a script (format above).
    /// @throws lang::Exception naming the line of the first malformed command ("Script line 3: ...").
    static std::vector<Command> parse(const std::string& text);

    /// Reads and parses the script in the file `fileName`, a regular file of at most io::bounds::RUN_SCRIPT
    /// bytes (io::readInputFile()).
    /// @throws lang::Exception when the file cannot be read (with the error number and its text, or because
    ///         it is not a regular file or is above its bound) or is malformed ("<fileName>:<line>: ...").
    static std::vector<Command> read(const std::string& fileName);

    /// Starts listening to the log; the script runs from its first command at the next step(). error()
    /// names a line as "<fileName>:<line>: " when `fileName` is given, else as "Script line <line>: ".
    explicit RunScript(std::vector<Command> commands, std::string fileName = std::string());
    ~RunScript() override;

    RunScript(const RunScript&) = delete;
    RunScript& operator=(const RunScript&) = delete;

    /// Writes the frame being made to a file (AppController::addCapture with the frame it is at).
    void setCapture(std::function<void(int frame, const std::string& fileName)> capture) {
        m_capture = std::move(capture);
    }

    /// Runs the script's part of frame `frame` (counted from 0), handing its touches and keys to
    /// `listener`.
    /// @return false when the frame is not to run: the script is over, or it failed (error() says why).
    bool step(int frame, Host::Listener& listener);

    /// Why the script failed, or empty.
    const std::string& error() const { return m_error; }

private:
    void onLogEvent(const lang::log::Event& event) override;
    /// Whether a message logged since the previous match holds `text`; forgets the messages up to it.
    bool consumeUntil(const std::string& text);

    std::vector<Command> m_commands;
    std::size_t m_next = 0;
    /// Frames the current command still takes, after the one it acts in.
    int m_busyFrames = 0;
    /// The frame a pending WAIT started in, or -1.
    int m_waitStart = -1;
    /// The frame at which the pending part of a touch (the end of a tap, the moves of a drag) happens.
    int m_touchFrame = -1;
    Command m_touch;
    std::function<void(int, const std::string&)> m_capture;
    /// The file the script was read from, or empty.
    std::string m_fileName;
    std::string m_error;

    /// One past the last WAIT.
    std::size_t m_waitsEnd = 0;
    /// Whether a WAIT is still ahead: the messages are kept only for one.
    std::atomic<bool> m_keeping{true};
    std::mutex m_mutex; ///< guards m_messages
    std::deque<std::string> m_messages;
};

} // namespace framework
