#pragma once

// The environment of a program a test or benchmark starts: the variables it sets, then those of this process
// that it keeps.
//
//   support::ChildEnvironment environment({"XDG_DATA_HOME=" + folder}, [](const std::string& name) {
//       return name != "XDG_DATA_HOME";
//   });
//   posix_spawn(&pid, path, nullptr, nullptr, argv, environment.envp());

#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace support {

class ChildEnvironment {
public:
    /// `own` ("NAME=value" each) first, then each variable of this process whose name `inherit` accepts
    /// (by default, each one that `own` does not set).
    explicit ChildEnvironment(std::vector<std::string> own,
                              std::function<bool(const std::string& name)> inherit = nullptr)
        : m_variables(std::move(own)) {
        const std::size_t ownCount = m_variables.size();
        for (char** variable = environ; *variable; ++variable) {
            const std::string text = *variable;
            const std::string name = text.substr(0, text.find('='));
            bool keep = true;
            if (inherit) {
                keep = inherit(name);
            } else {
                for (std::size_t i = 0; i < ownCount && keep; ++i) {
                    keep = m_variables[i].compare(0, name.size() + 1, name + "=") != 0;
                }
            }
            if (keep) {
                m_variables.push_back(text);
            }
        }
        for (std::string& variable : m_variables) {
            m_pointers.push_back(variable.data());
        }
        m_pointers.push_back(nullptr);
    }

    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

    /// The null-terminated array posix_spawn and execve take; lives as long as this object.
    char** envp() { return m_pointers.data(); }

private:
    std::vector<std::string> m_variables;
    std::vector<char*> m_pointers;
};

} // namespace support
