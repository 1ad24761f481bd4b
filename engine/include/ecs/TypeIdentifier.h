#pragma once

#include <atomic>
#include <lang/Identifier.h>

namespace ecs {

/// The type identifier of a component or system class: the identifier of its qualified class name, the name
/// under which its creator is registered in the component factory and which scene data gives as "type".
///
/// It is a constant that may be read at any time, from static initialisers too. The first read of any type
/// identifier registers the ecs library's component and system types, which interns their names in the
/// library's fixed order before this name is looked up: identifiers order by first interning, and the host
/// visits its systems in that order (see ecs::host::getSystems).
///
/// ```
/// class Tag : public ecs::Component {
/// public:
///     static inline const ecs::TypeIdentifier TYPE{"ecs::Tag"};
///     lang::Identifier type() const override { return TYPE; }
/// };
///
/// if (component->type() == ecs::Tag::TYPE) { ... }
/// ```
class TypeIdentifier {
public:
    /// The type named `name`, a text that lives as long as the program (a literal).
    constexpr explicit TypeIdentifier(const char* name) noexcept : m_name(name) {}
    TypeIdentifier(const TypeIdentifier&) = delete;
    TypeIdentifier& operator=(const TypeIdentifier&) = delete;

    /// The qualified class name.
    const char* name() const noexcept { return m_name; }

    /// The identifier of the name. Any thread.
    lang::Identifier get() const;
    operator lang::Identifier() const { return get(); }

private:
    const char* m_name;
    mutable std::atomic<lang::Identifier> m_identifier{lang::Identifier()};
};

} // namespace ecs
