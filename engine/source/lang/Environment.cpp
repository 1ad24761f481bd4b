#include <algorithm>
#include <cstdlib>
#include <lang/Environment.h>
#include <mutex>
#include <unistd.h> // environ

namespace lang::environment {

namespace {

/// The variables setUnlessGiven() set.
struct AddedVariables {
    std::mutex mutex;
    std::vector<std::string> names;
};

/// Built at its first use, which may come during another file's static initialisation.
AddedVariables& addedVariables() {
    static AddedVariables instance;
    return instance;
}

} // namespace

bool setUnlessGiven(const char* name, const char* value) {
    if (std::getenv(name) != nullptr || ::setenv(name, value, 0) != 0) {
        return false;
    }
    AddedVariables& own = addedVariables();
    std::lock_guard<std::mutex> lock(own.mutex);
    own.names.emplace_back(name);
    return true;
}

std::vector<std::string> userVariables() {
    AddedVariables& own = addedVariables();
    std::lock_guard<std::mutex> lock(own.mutex);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (std::find(own.names.begin(), own.names.end(), name) == own.names.end()) {
            variables.push_back(variable);
        }
    }
    return variables;
}

} // namespace lang::environment
