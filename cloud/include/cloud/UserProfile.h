#pragma once

namespace nimbl {

/// The key names of a cloud user profile. The device login uses no profile; they are declared for callers
/// that read one.
class UserProfile {
public:
    static constexpr const char* PROFILE_FIRST_NAME = "firstName";
    static constexpr const char* PROFILE_LAST_NAME = "lastName";
    static constexpr const char* PROFILE_BIRTHDAY = "birthday";
};

} // namespace nimbl
