#pragma once

#include <cstdint>
#include <net/HttpResponse.h>
#include <optional>
#include <string>

namespace nimbl {

/// One response kept by nimbl::CachedURLProtocol: the response as received (status, body, final URL, header
/// lines; never its cookies) and the time it expires. It is written as a small binary record that read()
/// checks field by field, so that a damaged or foreign file is a miss, never a crash.
struct CachedURLData {
    net::HttpResponse response;
    /// Seconds since 1970 after which the entry is not served any more.
    std::int64_t expires = 0;

    /// The record's bytes.
    std::string write() const;
    /// The record in `bytes`, or nothing when they are not a whole record.
    static std::optional<CachedURLData> read(const std::string& bytes);
};

} // namespace nimbl
