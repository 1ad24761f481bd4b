#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf {

/// Reads the settings that the user can change outside the program, such as the switches "notifications"
/// and "notificationsSound".
///
/// On the desktop they are the JSON object of the file "usersettings.json" in the application-data folder,
/// which the user edits, for example {"notifications": false}. An AppSettings reads the file once, when it
/// is made, so that the questions asked of it agree and a file that cannot be taken is logged once; a change
/// shows in the next AppSettings. A missing file holds nothing. The file is the user's, and the program never
/// moves or writes it, whatever is wrong with it: one that cannot be taken (no regular file, above its
/// bound, unreadable, not JSON, not an object) stays as it is and holds nothing, and each run says so once,
/// in a WARNING "<path> is left as it is and not used, since <why>". Every JSON value of the object is a
/// setting, read as a bool.
class AppSettings : public lang::Object {
public:
    /// Reads the settings file.
    AppSettings();
    ~AppSettings() override;

    /// Whether the settings hold a value under `key`, whatever its type; a JSON null counts as no value.
    bool isBoolean(const std::string& key) const;

    /// The value under `key` read as a bool: a Bool as it is, a Number when it is not 0, a String when it
    /// begins (after blanks, a sign and zeros) with "Y", "y", "T", "t" or a digit 1 to 9; false otherwise
    /// and when the key is absent.
    bool getBoolean(const std::string& key) const;

private:
    class AppSettingsImpl;
    lang::Ptr<AppSettingsImpl> m_impl;
};

} // namespace pf
