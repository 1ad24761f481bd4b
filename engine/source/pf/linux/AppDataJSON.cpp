#include "pf/linux/AppDataJSON.h"

#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/BasicFileSystem.h>
#include <io/DirectoryRoots.h>
#include <io/PathName.h>
#include <lang/Log.h>
#include <util/JSONSchema.h>

namespace pf::detail {

util::JSON readAppDataJSON(const std::string& name) {
    if (!io::BasicFileSystem::exists(io::PathName(io::detail::appdataPath(), name).path())) {
        return util::JSON();
    }
    io::AppDataInputStream in(name);
    try {
        return util::toJSONStrict(in);
    } catch (const util::JSON::ParseError& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Ignoring %s: not JSON (%s at line %d)", name.c_str(), e.getReason().c_str(),
                       e.getLine());
        return util::JSON();
    }
}

util::JSON readAppDataJSON(const std::string& name, const util::Schema& schema) {
    util::JSON value = readAppDataJSON(name);
    if (value.isNull()) {
        return value;
    }
    try {
        schema.check(value);
    } catch (const util::BadMember& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Ignoring %s: %s",
                       name.c_str(), e.what());
        return util::JSON();
    }
    return value;
}

void writeAppDataJSON(const std::string& name, const util::JSON& value) {
    const std::string text = value.toString();
    io::AppDataOutputStream out(name);
    out.write(text.data(), static_cast<int>(text.size()));
}

} // namespace pf::detail
