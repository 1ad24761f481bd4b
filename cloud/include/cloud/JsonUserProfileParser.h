#pragma once

namespace nimbl {

/// The member names of a user-profile reply of the identity service. No profile is requested by the device
/// login; they are declared for callers that read one.
class JsonUserProfileParser {
public:
    static constexpr const char* ACCOUNT_ID = "accountId";
    static constexpr const char* EMAIL = "email";
    static constexpr const char* IS_CONFIRMED = "isConfirmed";
    static constexpr const char* QNID = "qnid";
    static constexpr const char* PERSONAL = "personal";
    static constexpr const char* PHONE_NUMBER = "phoneNumber";
    static constexpr const char* FACEBOOK = "facebook";
};

} // namespace nimbl
