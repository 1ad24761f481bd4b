#pragma once

namespace lang {

/// The access policy of a lang::Property that keeps its value inside the property.
template <class T>
class ValueAccessorModifier {
public:
    explicit ValueAccessorModifier(const T& value) : m_value(value) {}

    /// The stored value.
    const T& get() const { return m_value; }

    /// Replaces the stored value.
    void assign(const T& value) { m_value = value; }

private:
    T m_value;
};

} // namespace lang
