#pragma once

#include <string>

namespace nimbl {

/// The cloud client's strings in the engine's encrypted registry (util::RegistryAccessor), under its
/// top-level member "cloud". Each operation takes the registry lock for its own duration, so any thread may
/// call it.
class SecureStorage {
public:
    /// Stores `value` under "cloud" and `key` ("cloud" becomes an object when it is not one).
    void set(const std::string& key, const std::string& value);

    /// The string under "cloud" and `key`; empty when there is none.
    std::string get(const std::string& key) const;

    /// Removes `key` from "cloud"; nothing when it is not there.
    void remove(const std::string& key);
};

} // namespace nimbl
