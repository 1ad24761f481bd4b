#pragma once

#include <curl/curl.h>
#include <string>

namespace net::detail {

/// The libcurl functions the HTTP client calls, each as `curl_<name>`.
#define ZELMAR_CURL_FUNCTIONS(X)                                                                             \
    X(easy_cleanup)                                                                                          \
    X(easy_getinfo)                                                                                          \
    X(easy_init)                                                                                             \
    X(easy_setopt)                                                                                           \
    X(easy_strerror)                                                                                         \
    X(free)                                                                                                  \
    X(multi_add_handle)                                                                                      \
    X(multi_cleanup)                                                                                         \
    X(multi_info_read)                                                                                       \
    X(multi_init)                                                                                            \
    X(multi_perform)                                                                                         \
    X(multi_poll)                                                                                            \
    X(multi_remove_handle)                                                                                   \
    X(share_cleanup)                                                                                         \
    X(share_init)                                                                                            \
    X(share_setopt)                                                                                          \
    X(slist_append)                                                                                          \
    X(slist_free_all)                                                                                        \
    X(url)                                                                                                   \
    X(url_cleanup)                                                                                           \
    X(url_get)                                                                                               \
    X(url_set)

/// libcurl, loaded when the first HTTP exchange or URL parse needs it rather than with the program: the
/// thirty-odd libraries it brings along are a good part of a start, and nothing before the first frame
/// needs HTTP. The code includes libcurl's headers for its types and constants and calls its functions
/// through this table without their prefix, `curl.easy_setopt(...)` (the prefixed names are macros of
/// libcurl's type checks); the programs do not link the library.
struct CurlLibrary {
    /// The file loaded, found through the system's library path.
    static constexpr const char* FILE_NAME = "libcurl.so.4";

#define ZELMAR_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
    ZELMAR_CURL_FUNCTIONS(ZELMAR_CURL_POINTER)
#undef ZELMAR_CURL_POINTER

    /// The library, loaded and set up (curl_global_init) by the first call, once, whichever thread calls
    /// first; never unloaded. Null when it cannot be loaded: the first call logs why as an error, and
    /// loadFailure() tells it to every later caller.
    static const CurlLibrary* get();

    /// Why get() has no library: "Cannot load libcurl (libcurl.so.4): " and the loader's reason; empty
    /// when it has one. Loads it as get() does.
    static const std::string& loadFailure();

    /// Loads `file`, resolves every function and sets up libcurl's global state: what get() does once.
    /// Not to be called while another thread uses libcurl.
    /// @throws lang::Exception "Cannot load libcurl (<file>): ..." with the loader's reason, when the library
    ///         or one of the functions is missing or libcurl cannot set itself up.
    static CurlLibrary load(const char* file);
};

/// Points the first CurlLibrary::get() at another file: for tests that show what a process without the
/// library does. Later calls change nothing.
void setCurlLibraryFile(const char* file);

} // namespace net::detail
