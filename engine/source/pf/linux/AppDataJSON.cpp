#include "pf/linux/AppDataJSON.h"

#include <io/AppDataOutputStream.h>
#include <io/DataFile.h>
#include <io/IOException.h>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <mutex>
#include <set>
#include <util/JSONSchema.h>

namespace pf::detail {

namespace {

/// Why `text` is not JSON, as a line says it.
std::string notJson(const util::JSON::ParseError& e) {
    return lang::Format("it is not JSON: {0} on line {1}", e.getReason(), e.getLine()).format();
}

/// Why the opener refused a file, as a line says it.
std::string reasonOf(const io::FileRefusal& refusal) {
    switch (refusal.kind()) {
    case io::FileRefusal::DIRECTORY:
    case io::FileRefusal::NOT_REGULAR:
        return "it is not a regular file";
    default:
        return refusal.why();
    }
}

/// Logs that the user's file `path` is left as it is and `how` ("not used", "used without …"), since
/// `why`: once in the run for each such line, since the file is read again whenever its values are asked for.
void leftAsItIs(const std::string& path, const std::string& how, const std::string& why) {
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::string line = path + " is left as it is and " + how + ", since " + why;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!said.insert(line).second) {
            return;
        }
    }
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING, "%s", line.c_str());
}

/// Puts `fresh` in the place of the program's file `name`, which has just been set aside.
void writeFresh(const std::string& name, const util::JSON& fresh) {
    try {
        writeAppDataJSON(name, fresh);
    } catch (const io::IOException& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "%s is set aside, and no fresh file could be written in its place: %s",
                       io::appDataFilePath(name).c_str(), e.what());
    }
}

} // namespace

util::JSON readAppDataJSON(const std::string& name, const util::Schema& schema, const util::JSON& fresh) {
    io::DataFile file = io::DataFile::read(io::appDataFilePath(name), io::bounds::APP_DATA_JSON);
    util::JSON value;
    if (file.state() == io::DataFile::READ) {
        try {
            value.parseStrict(file.text());
            schema.check(value);
        } catch (const util::JSON::ParseError& e) {
            file.setAside(notJson(e));
            value = util::JSON();
        } catch (const util::BadMember& e) {
            file.setAside(std::string("it does not follow its form: ") + e.what());
            value = util::JSON();
        }
    }
    if (file.state() == io::DataFile::SET_ASIDE) {
        writeFresh(name, fresh);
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

util::JSON readUserJSON(const std::string& name, const util::Schema& member) {
    const std::string path = io::appDataFilePath(name);
    util::JSON value;
    try {
        value.parseStrict(io::readInputFile(path, io::bounds::APP_DATA_JSON));
    } catch (const io::FileRefusal& refusal) {
        if (refusal.kind() != io::FileRefusal::MISSING) {
            leftAsItIs(path, "not used", reasonOf(refusal));
        }
        return util::JSON(util::JSON::Members());
    } catch (const util::JSON::ParseError& e) {
        leftAsItIs(path, "not used", notJson(e));
        return util::JSON(util::JSON::Members());
    }
    if (!value.isObject()) {
        leftAsItIs(path, "not used",
                   std::string("it holds ") + util::JSON::typeName(value.getType()) + ", not an Object");
        return util::JSON(util::JSON::Members());
    }
    // Each member on its own: one the user got wrong leaves the others in force. The line names the first
    // few that are not used (their keys escaped by the schema's refusal) and counts the rest.
    constexpr std::size_t NAMED = 8;
    const util::Schema one = util::Schema::map(member);
    util::JSON::Members used;
    std::size_t refused = 0;
    std::string keys;
    std::string why;
    for (const auto& [key, setting] : value.getObject()) {
        try {
            one.check(util::JSON(util::JSON::Members{{key, setting}}));
            used.insert_or_assign(key, setting);
        } catch (const util::BadMember& e) {
            if (++refused <= NAMED) {
                keys += (keys.empty() ? "\"" : ", \"") + e.getMember() + "\"";
                why += (why.empty() ? "" : "; ") + std::string(e.what());
            }
        }
    }
    if (refused > NAMED) {
        keys += lang::Format(" and {0} more", refused - NAMED).format();
    }
    if (refused > 0) {
        leftAsItIs(path, "used without " + keys, why);
    }
    return util::JSON(std::move(used));
}

} // namespace pf::detail
