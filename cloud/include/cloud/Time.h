#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace nimbl {

class Identity;

/// The cloud's clock: asks the service "identityLevel2" for its current time, so that events stamped by a
/// device clock that is far off can be corrected.
///
/// ```
/// nimbl::Time serverTime(identity);
/// std::int64_t seconds = serverTime.get(); // blocks for one exchange
/// ```
///
/// Keeps only the identity; may be used on any thread that may block.
class Time {
public:
    /// Refers to `identity`, which must outlive this object.
    explicit Time(Identity* identity);

    /// The server's time in seconds since 1970: GETs "<identityLevel2 address>time" as an authorised request
    /// (nimbl::HttpCloudClient) and reads the reply with parseReply().
    /// @throws nimbl::CloudServiceException "Service identityLevel2 is not available with this identity", the
    ///         failures of nimbl::HttpCloudClient and those of parseReply().
    std::int64_t get();

    /// The member "time" of the JSON object `text`, its integer form (a fraction is cut off) as a 64-bit
    /// count of seconds: a time past 2038 reads as it is. The reply is checked against its schema first:
    /// "time" is a required number within the 64-bit range.
    /// @throws nimbl::CloudServiceException "Could not read the server time" when `text` is not JSON;
    ///         util::BadMember naming "time" when it is missing, null, not a number, beyond the 64-bit range
    ///         or not finite, and naming no member when the reply is not an object.
    static std::int64_t parseReply(const std::string& text);

    /// A flag that, once true, ends the exchange of get() early (nimbl::Request::setCancelFlag); null for
    /// none.
    void setCancelFlag(std::shared_ptr<const std::atomic<bool>> flag);

private:
    Identity* m_identity;
    std::shared_ptr<const std::atomic<bool>> m_cancel;
};

} // namespace nimbl
