#pragma once

#include <string>

/// The device id that every game-server request carries: the SHA-1 of this installation's id, 40
/// upper-case hexadecimal characters.
///
/// The installation id is a random UUID made on first use and kept in the application data (the registry's
/// "installationID", pf::getInstallationID), so the id stays the same across runs, differs between
/// installations and never derives from the machine. When no id can be had (no registry key, no random
/// bytes) the result is the SHA-1 of empty input, as on a device that reports no identifier.
///
/// ```
/// const std::string deviceId = getDeviceID(); // "3F2A…", 40 characters
/// ```
///
/// Any thread; the registry lock serialises the calls. The id is private to the player's device: never log
/// it.
std::string getDeviceID();
