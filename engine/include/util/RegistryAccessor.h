#pragma once

#include <util/JSON.h>
#include <util/SettingRule.h>

namespace util {

/// Scoped access to the registry: one process-wide util::JSON value that survives restarts.
///
/// ```
/// {
///     util::RegistryAccessor accessor;
///     util::JSON& id = accessor.registry()["zelmar"]["installationID"];
///     if (id.isNull()) {
///         id = newInstallationId();
///     }
/// } // the registry is on disk now
/// ```
///
/// An accessor holds the registry's recursive lock for its whole life, so one thread at a time works on the
/// registry: another thread's accessor waits in its constructor, while a nested accessor on the same thread
/// goes ahead at once. The first accessor (the one made while no other is alive) loads the file, and every
/// accessor, nested or not, writes the whole registry back when it ends if it differs from what the file
/// holds (so an accessor that only reads writes nothing; take members through the const JSON accessors, as
/// modifiable indexing adds the missing ones). Keep accessors short, and never keep the reference
/// registry() gives beyond the accessor's life.
///
/// The file is "zelmar.registry" in the application-data folder (io::detail::appdataPath()). It holds nothing
/// but the compact JSON text of the registry enciphered by util::AES with the AES-256 key of the setting
/// "registryKey" (util::Settings, 64 hexadecimal digits; there is no built-in key), PAD_MODE_RANDOM and the
/// all-zero initialisation vector. It is replaced whole and atomically (io::AppDataOutputStream), with mode
/// 0600; a registry that is Null is written as an empty Object.
///
/// Loading, by what the file is like (each line is logged with the empty tag, priority ERROR unless said).
/// The file is read as io::DataFile reads a data file of the program's own, within io::bounds::REGISTRY, and
/// io::DataFile's lines are the ones it names.
///
/// - missing (first start): an empty Object and one ERROR line under the tag "io", "Failed to open <path>
///   with errno 00000002 (No such file or directory)", once, as later loads that find the file still
///   missing do not open it. The file is created by the first accessor that changes the registry: accessors
///   that only read leave it missing;
/// - not decipherable under the current key (a length that is not a multiple of 16, a bad pad, or a file
///   written under another key): an empty Object and "Registry load failed because the file seems to be
///   corrupted"; the file is then moved aside, in its folder, to
///   "zelmar.registry.<UTC time as 20261214T101530Z>.unreadable" (io::setAside), with io::DataFile's WARNING
///   ending in "since it does not decipher under the current key; a fresh file takes its place", so that it
///   can be recovered when its key returns. The first end then writes a fresh registry; a file is never
///   overwritten in place. When it cannot be moved it is kept as below;
/// - deciphered to text that is not JSON, or not a JSON object: as above, with the ERROR line followed by
///   ": " and the parse error's reason and line (never the text itself), and the WARNING's reason "it
///   deciphers to text that is not a JSON object";
/// - no registry this program wrote (a folder, a FIFO, a device, a file above the bound): an empty Object,
///   and the file moved aside whole as above with io::DataFile's one WARNING ("since it is not a regular
///   file", or "since it is larger than … bytes, the most read of such a file"); the installation's
///   identity then lives in the fresh file;
/// - empty: Null, nothing logged;
/// - a regular file that cannot be read (no permission, an input/output error, a read that stops short):
///   an empty Object and io::DataFile's one ERROR, "<path> is kept as it is, and nothing is saved to it in
///   this run, since <why>". The file stays as it is for the whole run: no accessor writes it or loads it
///   again, and the registry lives in memory until the run ends, so that its values (the installation id
///   among them) hold for the run;
/// - the key setting missing or malformed (also when there is no file): an empty Object and "Registry load
///   failed, so the file is kept and changes are not saved: " with the reason, which names the setting. The
///   accessors' ends then leave the file alone; once they have all ended, the next accessor tries to load it
///   again.
///
/// A failed write is logged as "Registry flush failed: " with the reason (an ERROR, and DEBUG for the
/// failures that follow it until a write succeeds) and leaves the previous file in place. The change stays in
/// memory, where the next accessors find it instead of loading the file again, and each accessor's end tries
/// to write it.
class RegistryAccessor {
public:
    /// "registryKey": the registry's AES-256 key, 64 hexadecimal digits. A program that opens the registry
    /// checks it at start (util::Settings::check()), so that a bad or missing key stops the run before it
    /// starts rather than leaving every change of the registry unsaved.
    static constexpr SettingRule KEY_SETTING = SettingRule::hexDigits("registryKey", 64);

    /// Waits for the registry's lock, then loads the file if no other accessor is alive.
    RegistryAccessor();

    /// Writes the registry to the file (unless it could not be loaded), then gives the lock back.
    ~RegistryAccessor();

    RegistryAccessor(const RegistryAccessor&) = delete;
    RegistryAccessor& operator=(const RegistryAccessor&) = delete;

    /// The registry value, to read and change; valid while this accessor lives.
    JSON& registry();

private:
    class State;

    State& m_state;
};

} // namespace util
