#pragma once

#include <editor/TypeID.h>
#include <editor/detail/Method.h>
#include <lang/FastDelegate.h>
#include <lang/Identifier.h>
#include <memory>
#include <string>
#include <vector>

namespace editor {

class Table;

/// What the editor knows about one kind of value that a table can hold: its names, its parent types and the
/// operations it needs on an untyped value of it.
///
/// Any operation may be empty; test it before calling. Entries live in the type registry
/// (editor/TypeRegistry.h) and never move.
struct TypeInfo {
    /// Makes a new value of the type.
    using Allocate = lang::FastDelegate<unsigned long*()>;
    /// Disposes of a value made by Allocate.
    using Free = lang::FastDelegate<void(unsigned long*)>;
    /// Builds the child tables of a table that just received a value of the type.
    using Instantiate = lang::FastDelegate<void(Table&)>;
    /// Assigns the value `source` of type `sourceType` to the table's value.
    using Set = lang::FastDelegate<void(Table&, TypeID, unsigned long*)>;
    /// Appends the text of the value at `data` to the string.
    using Print = lang::FastDelegate<void(unsigned long*, std::string&)>;

    /// A named method that the console can call on a value of the type (editor/detail/Method.h).
    struct MethodType {
        lang::Identifier name;
        /// The type of the method's signature, such as "void(const float)".
        TypeID signature;
        std::unique_ptr<detail::Method> method;
    };

    /// The full name, such as "ecs::Sprite"; the empty identifier until the type is registered.
    lang::Identifier name;
    /// Another name to find the type by, such as "sprite"; the empty identifier when there is none.
    lang::Identifier shortName;
    /// The direct parent types.
    std::vector<TypeID> parents;
    Allocate allocate;
    Free free;
    Instantiate instantiate;
    Set set;
    Print print;
    /// The methods, in the order they were added; the first of a name is the one called.
    std::vector<MethodType> methods;

    /// Whether `type` is a parent of this type or, recursively, of one of its parents. A type is not its own
    /// parent.
    bool hasParent(TypeID type) const;

    /// Adds the method `methodName`, the member function that `function` names (its object is a placeholder).
    /// Defined in editor/detail/MethodType.h, for the signatures void(float) and void(const math::float2&).
    template <class Sig>
    void addMethod(const lang::Identifier& methodName, const lang::FastDelegate<Sig>& function);
};

} // namespace editor
