#pragma once

// One run of the real program, headless, against the local game server playing a scenario file: the
// server lives in the test's process on a fake clock, the program in its own process with a run script
// (framework::RunScript) whose captures are compared with the references in the repository.
//
//   JourneyRun run("race.json", 15, {{"/startnextincident", 1, 20}});
//   ASSERT_EQ(run.start("race.script"), 0) << run.output();
//   EXPECT_EQ(run.requests(), ...);
//
// The fake clock stands at the scenario second given until a clock step moves it: a step acts when the
// server receives the n-th request whose path starts with its prefix, before answering it. Since a run
// whose clock follows its frames sends its requests at the same frames every time, the server then answers
// the same thing every time, and the program's captures are the same byte for byte. The program's cloud is
// an address that refuses at once (support::RefusingAddress): its login fails the same way on every
// machine, whatever listens at the development settings' address there.
//
// When the test has failed, the run's captures, difference pictures and log are kept in the tests'
// artefacts folder (JourneyArtefacts.h) as the run ends.

#include "JourneyArtefacts.h"

#include <csignal>
#include <cstdio>
#include <GameServer.h>
#include <framework/RunScript.h>
#include <gtest/gtest.h>
#include <io/FileInputStream.h>
#include <io/TestFiles.h>
#include <map>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <support/ChildEnvironment.h>
#include <support/ImageComparison.h>
#include <support/RefusingAddress.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <util/JSON.h>
#include <util/SHA1.h>
#include <vector>

namespace journey {

/// The folder of the journey's scenario files.
inline std::string scenarioFile(const std::string& name) {
    return DASHMOOR_SOURCE_DIR "/tools/gameserver/scenarios/journey/" + name;
}

/// The folder of the journey's run scripts.
inline std::string scriptFile(const std::string& name) {
    return DASHMOOR_SOURCE_DIR "/tests/app/journey/scripts/" + name;
}

/// The reference picture of a capture.
inline std::string referenceFile(const std::string& name) {
    return DASHMOOR_SOURCE_DIR "/tests/app/journey/references/" + name;
}

/// Moves the server's fake clock to `seconds` when the `occurrence`-th request (from 1) whose path starts
/// with `path` arrives.
struct ClockStep {
    std::string path;
    int occurrence = 1;
    double seconds = 0;
};

/// A development setting, read from settings/development.json as the program reads it.
inline std::string developmentSetting(const std::string& key) {
    io::FileInputStream stream(DASHMOOR_SOURCE_DIR "/settings/development.json");
    return util::toJSON(stream).getString(key);
}

/// The lines of `text` that hold `part`, in order.
inline std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

class JourneyRun {
public:
    /// The server playing `scenario` (a file of scenarioFile()) from second `startSecond`; it listens at
    /// once. Each run has fresh data and cache folders, which stay for the runs that follow (restart()).
    JourneyRun(const std::string& scenario, double startSecond, std::vector<ClockStep> steps = {})
        : m_steps(std::move(steps)),
          m_server(gameserver::Scenario::fromFile(scenarioFile(scenario)),
                   developmentSetting("clientVersion"), developmentSetting("requestSalt")) {
        m_server.useFakeClock(startSecond);
        m_server.setRequestObserver([this](const std::string& path) { onRequest(path); });
        m_server.start(0);
        ::mkdir(folder("run").c_str(), 0700);
    }

    /// Ends the program if it still runs; keeps the run's files when the test has failed.
    ~JourneyRun() {
        kill();
        if (::testing::Test::HasFailure()) {
            const std::string kept = artefactFolder();
            std::string error;
            if (keepArtefacts(folder("run"), outputFile(), kept, error)) {
                std::printf("The run's captures, difference pictures and log are in %s\n", kept.c_str());
            } else {
                std::printf("The run's files could not all be kept in %s: %s\n", kept.c_str(), error.c_str());
            }
        }
    }

    JourneyRun(const JourneyRun&) = delete;
    JourneyRun& operator=(const JourneyRun&) = delete;

    /// Starts the program with the run script `script` (a file of scriptFile()) and `arguments` (each one
    /// word), in the folder "run", where the script's captures land; returns at once.
    void spawn(const std::string& script, const std::vector<std::string>& arguments = {}) {
        const std::string command =
            "cd '" + folder("run") + "' && exec '" DASHMOOR_EXECUTABLE "' --headless --script '" +
            scriptFile(script) + "'" + joined(arguments) + " > '" + outputFile() + "' 2>&1";
        support::ChildEnvironment environment(
            {
                "XDG_DATA_HOME=" + folder("data"),          "XDG_CACHE_HOME=" + folder("cache"),
                "ZELMAR_CONFIGURE_DELAY_MS=0",              "ZELMAR_BUNDLE=" DASHMOOR_BUNDLE_DIR,
                "ZELMAR_SETTINGS=" DASHMOOR_SOURCE_DIR "/settings/development.json",
                "ZELMAR_GAME_SERVER_ADDRESS=" + m_server.url(),
                "ZELMAR_CLOUD_ADDRESS=" + m_cloud.url(),
            },
            [](const std::string& name) {
                return name != "XDG_DATA_HOME" && name != "XDG_CACHE_HOME" && name.rfind("ZELMAR_", 0) != 0;
            });
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (::posix_spawn(&m_pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv),
                          environment.envp()) != 0) {
            m_pid = -1;
        }
    }

    /// Waits for the program; its exit status, or -1 when it did not exit normally.
    int wait() {
        int status = 0;
        if (m_pid <= 0 || ::waitpid(m_pid, &status, 0) != m_pid) {
            return -1;
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// spawn() and wait().
    int start(const std::string& script, const std::vector<std::string>& arguments = {}) {
        m_script = script;
        spawn(script, arguments);
        return wait();
    }

    /// Ends the program at once, as the system does when it kills an application.
    void kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    /// A folder of this run: "data", "cache", "run" (where captures land).
    std::string folder(const std::string& name) const { return m_temporary.path() + "/" + name; }

    /// What the program printed (standard output and standard error).
    std::string output() const { return io::test::readFile(outputFile()); }

    /// The screens the program entered and left, in order ("> MainState", "< SplashState").
    std::vector<std::string> screenChanges() const {
        std::vector<std::string> changes;
        for (const std::string& line : linesWith(output(), "[INFO]: ")) {
            const std::string message = line.substr(line.find("[INFO]: ") + 8);
            if (message.rfind("> ", 0) == 0 || message.rfind("< ", 0) == 0) {
                changes.push_back(message);
            }
        }
        return changes;
    }

    /// The WARNING and ERROR lines of the program's log.
    std::vector<std::string> problems() const {
        std::vector<std::string> lines = linesWith(output(), "[ERROR]");
        for (const std::string& line : linesWith(output(), "[WARNING]")) {
            lines.push_back(line);
        }
        return lines;
    }

    /// The requests the server received, in order, as "METHOD path" with the device id written "{device}".
    std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        const std::string device = deviceId();
        for (const gameserver::GameServer::Received& received : m_server.received()) {
            std::string path = received.path;
            if (!device.empty() && path.find(device) != std::string::npos) {
                path.replace(path.find(device), device.size(), "{device}");
            }
            lines.push_back(received.method + " " + path);
        }
        return lines;
    }

    /// The device id the program's first state request named, or empty.
    std::string deviceId() const {
        const std::string prefix = "/getstate/";
        for (const gameserver::GameServer::Received& received : m_server.received()) {
            if (received.path.rfind(prefix, 0) == 0) {
                return received.path.substr(prefix.size());
            }
        }
        return {};
    }

    /// Checks every request's "x-hash" (the SHA-1 of the device id, the request's parameter and the salt)
    /// and "x-client-version".
    void expectSignedRequests() const {
        const std::string device = deviceId();
        const std::string salt = developmentSetting("requestSalt");
        for (const gameserver::GameServer::Received& received : m_server.received()) {
            SCOPED_TRACE(received.method + " " + received.path);
            std::string parameter;
            if (received.method == "POST") {
                util::JSON body;
                body.parse(received.body);
                EXPECT_EQ(body.getString("deviceId"), device);
                for (const char* member : {"raceId", "incidentId", "qrCode"}) {
                    if (body.hasNumber(member)) {
                        parameter = std::to_string(body.getInt64(member));
                    } else if (body.hasString(member)) {
                        parameter = body.getString(member);
                    }
                }
            }
            EXPECT_EQ(received.hash, util::SHA1::hash(device + parameter + salt));
            EXPECT_EQ(received.clientVersion, developmentSetting("clientVersion"));
        }
    }

    /// The body of the `index`-th request (from 0) whose path starts with `path`, as JSON.
    util::JSON requestBody(const std::string& path, std::size_t index = 0) const {
        const std::vector<gameserver::GameServer::Received> matching = m_server.received(path);
        util::JSON body;
        if (index < matching.size()) {
            body.parse(matching[index].body);
        }
        return body;
    }

    /// Compares each capture of the last script with its reference picture (see support::matchesReference);
    /// a difference picture lands beside the capture.
    void expectCapturesMatchReferences() const {
        for (const framework::RunScript::Command& command :
             framework::RunScript::read(scriptFile(m_script))) {
            if (command.kind != framework::RunScript::Command::CAPTURE) {
                continue;
            }
            const std::string capture = folder("run") + "/" + command.text;
            const std::string difference = capture.substr(0, capture.size() - 4) + "-difference.png";
            EXPECT_TRUE(support::matchesReference(capture, referenceFile(command.text), difference));
        }
    }

    gameserver::GameServer& server() { return m_server; }

private:
    void onRequest(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const ClockStep& step : m_steps) {
            if (path.rfind(step.path, 0) == 0 && ++m_seen[&step] == step.occurrence) {
                m_server.useFakeClock(step.seconds);
            }
        }
    }

    static std::string joined(const std::vector<std::string>& arguments) {
        std::string text;
        for (const std::string& argument : arguments) {
            text += " '" + argument + "'";
        }
        return text;
    }

    std::string outputFile() const { return folder("output.txt"); }

    io::test::TemporaryFolder m_temporary;
    support::RefusingAddress m_cloud;
    std::vector<ClockStep> m_steps;
    std::mutex m_mutex;
    std::map<const ClockStep*, int> m_seen;
    std::string m_script;
    pid_t m_pid = -1;
    /// Last, so that it stops serving before anything its threads reach goes away.
    gameserver::GameServer m_server;
};

} // namespace journey
