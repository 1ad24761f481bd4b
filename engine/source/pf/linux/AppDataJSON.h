#pragma once

#include <string>
#include <util/JSON.h>

namespace util {
class Schema;
}

namespace pf::detail {

/// The JSON value kept in the application-data file `name`, checked against `schema` (util::Schema); Null
/// when there is none. The file is read as io::DataFile reads a data file of the program's own, within
/// io::bounds::APP_DATA_JSON: a file that is no document of this program (no regular file, above the bound,
/// text that is not JSON, or a value the schema refuses) is moved aside with io::DataFile's one WARNING,
/// whose reason says what is wrong ("it is not JSON: … on line 3", "it does not follow its form:
/// "notifications[2].fireDate" is missing"), and read as Null; a file that is there but cannot be read (no
/// permission) is kept as it is for the run with io::DataFile's one ERROR, read as Null, and never written
/// (writeAppDataJSON()).
util::JSON readAppDataJSON(const std::string& name, const util::Schema& schema);

/// Replaces the application-data file `name` with the compact text of `value`, as a whole, unless the file
/// was kept unread in this run (see readAppDataJSON()), which nothing may write over.
/// @return false when the file is kept, and nothing was written.
/// @throws io::IOException when the new version cannot be written; the old one then stays.
bool writeAppDataJSON(const std::string& name, const util::JSON& value);

} // namespace pf::detail
