/*
 * Loads libcurl at run time, fills a table of its function pointers and sets up its global state.
 * The first get() or loadFailure() runs the load, and both then read the one stored outcome, so a
 * failed load is not tried again. A file named through setCurlLibraryFile() counts only when it is
 * stored before that.
 */
#include "net/linux/CurlLibrary.h"

#include <atomic>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/LoadedLibrary.h>
#include <lang/Log.h>
#include <string>

namespace net::detail {

namespace {

std::atomic<const char*> s_file{CurlLibrary::FILE_NAME};

/// What the first get() found: the library, or why there is none.
struct Loaded {
    CurlLibrary library;
    bool ok = false;
    std::string failure;
};

Loaded loadOnce() {
    Loaded loaded;
    try {
        loaded.library = CurlLibrary::load(s_file.load());
        loaded.ok = true;
    } catch (const std::exception& e) {
        loaded.failure = e.what();
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s",
                       loaded.failure.c_str());
    }
    return loaded;
}

const Loaded& loaded() {
    // The language runs this initializer once and makes other threads wait for it, so loadOnce()
    // needs no lock.
    static const Loaded once = loadOnce();
    return once;
}

} // namespace

CurlLibrary CurlLibrary::load(const char* file) {
    lang::LoadedLibrary loaded("libcurl", file);
    CurlLibrary library;
#define ZELMAR_CURL_RESOLVE(name) loaded.resolve(library.name, "curl_" #name);
    ZELMAR_CURL_FUNCTIONS(ZELMAR_CURL_RESOLVE)
#undef ZELMAR_CURL_RESOLVE
    decltype(&::curl_global_init) globalInit = nullptr;
    loaded.resolve(globalInit, "curl_global_init");
    // From here on the library stays: libcurl's global state may hold on to what it loaded.
    loaded.keep();
    // Called after every function is resolved, so a failure here can already be worded through
    // easy_strerror.
    const CURLcode result = globalInit(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw lang::Exception(lang::Format("Cannot load libcurl ({0}): curl_global_init failed: {1}", file,
                                           library.easy_strerror(result)));
    return library;
}

const CurlLibrary* CurlLibrary::get() {
    const Loaded& once = loaded();
    return once.ok ? &once.library : nullptr;
}

const std::string& CurlLibrary::loadFailure() {
    return loaded().failure;
}

void setCurlLibraryFile(const char* file) {
    // Only the pointer is kept, so the text must stay alive until the first load is over.
    s_file.store(file);
}

} // namespace net::detail
