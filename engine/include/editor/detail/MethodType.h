#pragma once

#include <editor/TypeRegistry.h>
#include <editor/detail/Method.h>
#include <lang/FastDelegate.h>
#include <lang/Log.h>
#include <memory>
#include <type_traits>

namespace editor::detail {

template <class Sig>
class MethodType;

/// The method object of a member function with one argument of type A (float or const math::float2&): its
/// call reads one value, echoes "( ", the value and ")", and calls the function with it.
///
/// ```
/// info.addMethod<void(float)>(lang::Identifier("rotation"),
///                             lang::FastDelegate<void(float)>(placeholder, &math::Transform::setRotation));
/// // the console line "call t.rotation (1.5)" then rotates the transform held by the table t
/// ```
template <class A>
class MethodType<void(A)> : public Method {
public:
    using Value = std::decay_t<A>;

    explicit MethodType(const lang::FastDelegate<void(A)>& function) : Method(typeID<void(A)>(), function) {}

    void call(Tokenizer& tokens, unsigned long* object) const override {
        Arguments arguments;
        lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "( ");
        const Value value = arguments.getValue<Value>(tokens);
        if (!arguments.validate(tokens))
            return;
        if (object == nullptr) {
            lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           " <= The table holds no value to call the method on.");
            return;
        }
        getDelegate<void(A)>(object)(value);
    }
};

} // namespace editor::detail

namespace editor {

template <class Sig>
void TypeInfo::addMethod(const lang::Identifier& methodName, const lang::FastDelegate<Sig>& function) {
    if (methods.empty() && methods.capacity() < 4)
        methods.reserve(4);
    auto method = std::make_unique<detail::MethodType<Sig>>(function);
    lang::log::log("type", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "Method::Create() -> %p",
                   static_cast<const void*>(method.get()));
    methods.push_back({methodName, typeID<Sig>(), std::move(method)});
}

} // namespace editor
