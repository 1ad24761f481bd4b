#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf {

/// Makes random UUIDs, for identifiers that must not collide across devices and installations.
///
/// ```
/// std::string id = pf::UUID().generateUUID(); // "3F2504E0-4F89-41D3-9A0C-0305E82C3301"
/// ```
///
/// Stateless and safe to use from any thread.
class UUID : public lang::Object {
public:
    UUID();
    ~UUID() override;

    /// A new random UUID (version 4, from the system's cryptographic random source) as 36 characters:
    /// upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by "-".
    /// @throws lang::Exception when the system gives no random bytes.
    std::string generateUUID();

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace pf
