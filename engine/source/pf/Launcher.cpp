/*
 * Decides which URLs may be handed to the system and passes the accepted ones to a replaceable
 * backend. Web URLs are accepted, and so are "<name>://open" URLs whose name is in the program
 * list. Opening a program builds such a URL and takes the same path as opening a URL, while asking
 * whether one can be opened goes to the backend without the list. The backend slot is shared by
 * all launchers, but each launcher holds its own copy of the list.
 */
#include "pf/BackendSlot.h"
#include "pf/UrlScheme.h"
#include "pf/linux/XdgLauncherBackend.h"

#include <algorithm>
#include <cctype>
#include <lang/Log.h>
#include <pf/Launcher.h>
#include <util/Settings.h>
#include <utility>
#include <vector>

namespace pf {

namespace {

// Used both to build program URLs and to recognise them, so the two sides stay in step.
const std::string PROGRAM_URL_END = "://open";

// The slot is created on first use and lives in this function, so it does not depend on the
// initialisation order of other globals.
detail::BackendSlot<LauncherBackend>& launcherSlot() {
    static detail::BackendSlot<LauncherBackend> slot(
        [] { return std::make_shared<detail::XdgLauncherBackend>(); });
    return slot;
}

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool isWebUrl(const std::string& url) {
    for (const char* prefix : {"http://", "https://"}) {
        if (startsWithIgnoringCase(url, prefix) && url.size() > std::char_traits<char>::length(prefix)) {
            return true;
        }
    }
    return false;
}

/// The programs named by the setting "launcherPrograms", a list separated by ",".
std::vector<std::string> allowedPrograms() {
    const std::string list = util::Settings::instance().getString("launcherPrograms", "");
    std::vector<std::string> programs;
    // For "maps,,mail" the ends are 4, 5 and 10: "maps" is kept, the empty piece skipped, "mail"
    // kept, and start becomes 11, past the size. Blanks around a name are not trimmed.
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(',', start), list.size());
        if (end > start) {
            programs.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return programs;
}

} // namespace

class Launcher::LauncherImpl : public lang::Object {
public:
    // The setting is read once here, so a later change reaches only launchers created afterwards.
    LauncherImpl() : m_programs(allowedPrograms()) {}

    /// Whether `url` is a web URL or the "<name>://open" URL of a program on the list.
    bool allows(const std::string& url) const {
        // This comes before the list, so even a listed name that starts with a dash is refused.
        if (url.empty() || url.front() == '-') {
            return false;
        }
        if (isWebUrl(url)) {
            return true;
        }
        if (url.size() <= PROGRAM_URL_END.size() ||
            url.compare(url.size() - PROGRAM_URL_END.size(), PROGRAM_URL_END.size(), PROGRAM_URL_END) != 0) {
            return false;
        }
        const std::string name = url.substr(0, url.size() - PROGRAM_URL_END.size());
        return std::find(m_programs.begin(), m_programs.end(), name) != m_programs.end();
    }

    /// Whether `url` may leave the launcher; logs a refusal without the URL, whose query may carry a code.
    bool check(const std::string& url) const {
        if (allows(url)) {
            return true;
        }
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Launcher refused a URL that is neither http(s) nor the open URL of a known program");
        return false;
    }

private:
    std::vector<std::string> m_programs;
};

Launcher::Launcher() : m_impl(new LauncherImpl) {}

Launcher::~Launcher() = default;

// A refused URL never reaches the backend; false means either a refusal or a failed open.
bool Launcher::openURL(const std::string& url) {
    return m_impl->check(url) && launcherSlot().get()->open(url);
}

bool Launcher::openProgram(const std::string& name) {
    return openURL(name + PROGRAM_URL_END);
}

bool Launcher::canOpenProgram(const std::string& name, const std::string& suffix) {
    // Asking opens nothing, so the program list does not apply; only a real scheme is asked about.
    const std::string scheme = suffix.empty() ? name : name + "-" + suffix;
    return detail::isUrlScheme(scheme) && launcherSlot().get()->canOpen(scheme + PROGRAM_URL_END);
}

void Launcher::setBackend(std::shared_ptr<LauncherBackend> backend) {
    launcherSlot().set(std::move(backend));
}

} // namespace pf
