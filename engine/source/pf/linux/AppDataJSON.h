#pragma once

#include <string>
#include <util/JSON.h>

namespace util {
class Schema;
}

namespace pf::detail {

/// The JSON value kept in the program's own application-data file `name`, checked against `schema`
/// (util::Schema); Null when there is none. The file is read as io::DataFile reads a data file of the
/// program's own, within io::bounds::APP_DATA_JSON: a file that is no document of this program (no regular
/// file, above the bound, text that is not JSON, or a value the schema refuses) is moved aside with
/// io::DataFile's one WARNING, whose reason says what is wrong ("it is not JSON: … on line 3", "it does not
/// follow its form: "notifications[2].fireDate" is missing"), `fresh` takes its place at once, as the
/// WARNING says, and the file reads as Null; a file that is there but cannot be read (no permission) is kept
/// as it is for the run with io::DataFile's one ERROR, read as Null, and never written (writeAppDataJSON()).
/// A fresh file that cannot be written is logged at ERROR; the next write tries again.
util::JSON readAppDataJSON(const std::string& name, const util::Schema& schema, const util::JSON& fresh);

/// Replaces the application-data file `name` with the compact text of `value`, as a whole, unless the file
/// was kept unread in this run (see readAppDataJSON()), which nothing may write over.
/// @return false when the file is kept, and nothing was written.
/// @throws io::IOException when the new version cannot be written; the old one then stays.
bool writeAppDataJSON(const std::string& name, const util::JSON& value);

/// The JSON object of the application-data file `name` that the user writes and the program never does
/// (such as "usersettings.json"), within io::bounds::APP_DATA_JSON, with each of its members that follows
/// `member`; an empty object when there is none. Whatever is wrong with the file, it is never moved, written
/// or opened to be refused: it stays as it is, what reads of it is used, and what does not is named in one
/// WARNING per run and per reason:
/// - "<path> is left as it is and not used, since <why>" when none of it reads: no regular file (a folder, a
///   FIFO, a device), above the bound, unreadable (no permission, an input/output error, a read that stops
///   short), not JSON, or no object;
/// - "<path> is left as it is and used without "a", "b", since <why of "a">; <why of "b">" for members that
///   do not follow `member`.
/// A missing file holds nothing and is not reported.
util::JSON readUserJSON(const std::string& name, const util::Schema& member);

} // namespace pf::detail
