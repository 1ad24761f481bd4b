#pragma once

// The variables a program adds to its own environment for a library it loads, kept apart from those the user
// gave it, so that a program it starts gets the user's environment and not the additions.
//
//   lang::environment::setUnlessGiven("ALSOFT_LOGLEVEL", "0"); // during static initialisation
//   std::vector<std::string> variables = lang::environment::userVariables(); // for posix_spawn's envp

#include <string>
#include <vector>

namespace lang::environment {

/// Sets the variable `name` to `value` in this process's environment unless it is set already (the user's
/// value is kept), and notes it as the program's own when it set it. Only before the program starts a
/// thread: setting a variable races with a read of the environment on another thread.
/// @return whether this call set it.
bool setUnlessGiven(const char* name, const char* value);

/// The environment the user gave the program: every variable of this process ("NAME=value" each), in order,
/// less those that setUnlessGiven() set. Any thread.
std::vector<std::string> userVariables();

} // namespace lang::environment
