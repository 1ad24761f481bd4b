#pragma once

// The local game server program, started as ./run starts it and stopped at the end of the test.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <io/TestFiles.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace apptest {

/// The game server program running with `arguments`, its standard output in a file, until it goes.
class GameServerProgram {
public:
    /// Starts the program with `arguments` (a scenario file, options), `environment` ("NAME=value") added to
    /// its own, writing its standard output to the file `output`.
    GameServerProgram(const std::vector<std::string>& arguments, std::string output,
                      const std::vector<std::string>& environment = {})
        : m_output(std::move(output)) {
        m_pid = ::fork();
        if (m_pid == 0) {
            std::freopen(m_output.c_str(), "w", stdout);
            for (const std::string& variable : environment) {
                ::putenv(const_cast<char*>(variable.c_str()));
            }
            std::vector<char*> argv = {const_cast<char*>(DASHMOOR_GAMESERVER_EXECUTABLE)};
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(DASHMOOR_GAMESERVER_EXECUTABLE, argv.data());
            std::_Exit(127);
        }
    }

    GameServerProgram(const GameServerProgram&) = delete;
    GameServerProgram& operator=(const GameServerProgram&) = delete;

    ~GameServerProgram() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

    /// The address the program prints on its first line, "http://127.0.0.1:<port>", once it has printed it;
    /// empty when it has not within five minutes, which only a hang takes.
    std::string address() const {
        for (int attempt = 0; attempt < 30000; ++attempt) {
            const std::string text = io::test::fileExists(m_output) ? io::test::readFile(m_output) : "";
            const std::size_t start = text.find("Game server on ");
            const std::size_t end = text.find('\n', start);
            if (start != std::string::npos && end != std::string::npos) {
                return text.substr(start + 15, end - start - 15);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

private:
    std::string m_output;
    pid_t m_pid = -1;
};

} // namespace apptest
