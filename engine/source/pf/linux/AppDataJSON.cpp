#include "pf/linux/AppDataJSON.h"

#include <io/AppDataOutputStream.h>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <io/SetAside.h>
#include <lang/Log.h>
#include <util/JSONSchema.h>

namespace pf::detail {

namespace {

/// Moves the application-data file `name`, which `refusal` refused as no document of this program, out of
/// the way, so that the next write puts a fresh one in its place; logs it once.
void setAside(const std::string& name, const io::FileRefusal& refusal) {
    try {
        const std::string aside = io::setAside(refusal.path());
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "%s moved to %s, since %s", name.c_str(), aside.c_str(), refusal.why().c_str());
    } catch (const io::IOException& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Ignoring %s: %s, and it could not be moved aside: %s", name.c_str(),
                       refusal.why().c_str(), e.what());
    }
}

} // namespace

util::JSON readAppDataJSON(const std::string& name) {
    std::string text;
    try {
        text = io::readAppDataFile(name, io::bounds::APP_DATA_JSON);
    } catch (const io::FileRefusal& e) {
        if (e.kind() == io::FileRefusal::MISSING) {
            return util::JSON();
        }
        if (!e.isUnfit()) {
            throw;
        }
        setAside(name, e);
        return util::JSON();
    }
    try {
        util::JSON value;
        value.parseStrict(text);
        return value;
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
