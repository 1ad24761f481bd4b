#pragma once

#include <exception>
#include <lang/Format.h>
#include <string>

namespace lang {

/// Root of the engine's exception family.
///
/// Carries its message as a lang::Format and renders it once, when the exception
/// is built, so what() costs nothing while the exception travels. Never thrown
/// directly: throw lang::Exception or one of its subclasses, and catch by
/// reference to a root class.
///
/// ```
/// throw lang::Exception(lang::Format("Property \"{0}\" not found", name));
/// ```
class Throwable : public std::exception {
public:
    /// An empty message; what() returns an empty text.
    Throwable() = default;

    /// Keeps `message` and renders it.
    /// @throws lang::FormatException if the message pattern is malformed; that
    ///         exception then propagates in place of the one being built.
    explicit Throwable(const Format& message);

    /// The message rendered when the exception was built.
    const char* what() const noexcept override;

    /// The message pattern and its arguments, as given to the constructor.
    const Format& getMessage() const { return m_message; }

private:
    Format m_message;
    std::string m_what;
};

} // namespace lang
