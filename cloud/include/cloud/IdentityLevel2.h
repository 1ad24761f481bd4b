#pragma once

#include <string>

namespace nimbl {

/// The level-2 identity service, which tells the server's time.
class IdentityLevel2 {
public:
    /// "identityLevel2": the service's name in the service configuration.
    static std::string getServiceName() { return "identityLevel2"; }
};

} // namespace nimbl
