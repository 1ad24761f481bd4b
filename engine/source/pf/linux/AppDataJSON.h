#pragma once

#include <string>
#include <util/JSON.h>

namespace util {
class Schema;
}

namespace pf::detail {

/// The JSON value kept in the application-data file `name`, read through io::readAppDataFile() within
/// io::bounds::APP_DATA_JSON; Null when there is no such file. Text that is not JSON is logged (ERROR, empty
/// tag, reason and line only) and read as Null, so that the next write replaces it. A file that is no
/// document of this program (a FIFO, a device, a file above the bound) is set aside (io::setAside) with one
/// WARNING, "<name> moved to <path>, since it is not a regular file", and read as Null.
/// @throws io::IOException when the file exists but cannot be read (a folder in its place, no permission):
///         its content must not pass for empty.
util::JSON readAppDataJSON(const std::string& name);

/// The JSON value kept in the application-data file `name` as readAppDataJSON() reads it, checked against
/// `schema` (util::Schema) unless it is Null: a value the schema refuses is logged ("Ignoring <name>:
/// "notifications[2].fireDate" is missing", ERROR, empty tag) and read as Null, as text that is not JSON.
/// @throws io::IOException as readAppDataJSON().
util::JSON readAppDataJSON(const std::string& name, const util::Schema& schema);

/// Replaces the application-data file `name` with the compact text of `value`, as a whole.
/// @throws io::IOException when the new version cannot be written; the old one then stays.
void writeAppDataJSON(const std::string& name, const util::JSON& value);

} // namespace pf::detail
