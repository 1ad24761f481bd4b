#pragma once

#include <string>

namespace pf {

/// The id of this installation of the program: a UUID in its 36-character text form (pf::UUID), made on
/// first use and kept in the registry (util::RegistryAccessor) as the string member "installationID" of the
/// member "zelmar". It stays the same across runs until the application data is lost.
///
/// A value of another type in its place (or a "zelmar" member that is not an object) is replaced with a new
/// UUID. Safe to call from any thread: the registry lock serialises the calls.
/// @throws lang::Exception when the system gives no random bytes for a new id.
std::string getInstallationID();

} // namespace pf
