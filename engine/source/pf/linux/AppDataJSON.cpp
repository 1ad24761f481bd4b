#include "pf/linux/AppDataJSON.h"

#include <io/AppDataOutputStream.h>
#include <io/DataFile.h>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <lang/Format.h>
#include <util/JSONSchema.h>

namespace pf::detail {

util::JSON readAppDataJSON(const std::string& name, const util::Schema& schema) {
    io::DataFile file = io::DataFile::read(io::appDataFilePath(name), io::bounds::APP_DATA_JSON);
    if (file.state() != io::DataFile::READ) {
        return util::JSON();
    }
    util::JSON value;
    try {
        value.parseStrict(file.text());
    } catch (const util::JSON::ParseError& e) {
        file.setAside(lang::Format("it is not JSON: {0} on line {1}", e.getReason(), e.getLine()).format());
        return util::JSON();
    }
    try {
        schema.check(value);
    } catch (const util::BadMember& e) {
        file.setAside(std::string("it does not follow its form: ") + e.what());
        return util::JSON();
    }
    return value;
}

bool writeAppDataJSON(const std::string& name, const util::JSON& value) {
    if (io::DataFile::isKept(io::appDataFilePath(name))) {
        return false;
    }
    const std::string text = value.toString();
    io::AppDataOutputStream out(name);
    out.write(text.data(), static_cast<int>(text.size()));
    return true;
}

} // namespace pf::detail
