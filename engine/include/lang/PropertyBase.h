#pragma once

namespace lang {

/// The common base of every lang::Property, whatever its value type.
///
/// It lets code that does not know a property's type destroy it; it has no state.
class PropertyBase {
public:
    PropertyBase() = default;
    PropertyBase(const PropertyBase&) = delete;
    PropertyBase& operator=(const PropertyBase&) = delete;
    virtual ~PropertyBase() = default;
};

} // namespace lang
