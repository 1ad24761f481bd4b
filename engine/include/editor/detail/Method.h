#pragma once

#include <editor/TypeID.h>
#include <lang/DelegateMemento.h>
#include <lang/FastDelegate.h>

namespace math {
struct float2;
} // namespace math

namespace editor::detail {

class Tokenizer;

/// A named method of an editor type (editor::TypeInfo::methods), callable from the console on the value of
/// a table: a member function bound by its signature, which reads its own arguments from the console line.
///
/// The delegate given at registration names the member function; its object is a placeholder, and every
/// call binds the table's value instead. Methods are member functions, never free functions.
class Method {
public:
    /// The state of one argument list: how many arguments were read, how many the signature takes, and
    /// whether every one read so far was well formed.
    struct Arguments {
        int count = 0;
        int expected = 1;
        bool valid = true;

        /// Reads the next argument, after a "," unless it is the first (a missing "," is logged and spoils
        /// the list, the parse goes on). A malformed value logs "<type> ", spoils the list and gives T().
        template <class T>
        T getValue(Tokenizer& tokens);
        /// Ends the list: true, having consumed the ")", when it stands next and every argument was well
        /// formed. Otherwise logs why (" <= Invalid arguments.", " <= Too few arguments provided.",
        /// " <= Too many arguments." or " <= Expected ')'.") and gives false.
        bool validate(Tokenizer& tokens);
    };

    /// `delegate`, of the signature type `signature`, names the member function.
    Method(TypeID signature, const lang::DelegateMemento& delegate)
        : m_signature(signature), m_delegate(delegate) {}
    virtual ~Method() = default;
    Method(const Method&) = delete;
    Method& operator=(const Method&) = delete;

    /// Reads the arguments from `tokens`, which stand just after the "(" that follows the method's name,
    /// echoes them under the tag "editor", and when they are well formed and closed by ")" calls the member
    /// function on `object`. A null `object` is reported and nothing is called. After a failure the rest of
    /// the line stays in `tokens`.
    virtual void call(Tokenizer& tokens, unsigned long* object) const = 0;

    /// The signature type of the method.
    TypeID signature() const { return m_signature; }

    /// The member function bound to `object`; logs the signature's name under "console_debug". Sig must be
    /// the signature the method was made with.
    template <class Sig>
    lang::FastDelegate<Sig> getDelegate(unsigned long* object) const;

private:
    void traceSignature() const;

    TypeID m_signature;
    lang::DelegateMemento m_delegate;
};

/// Reads a value of type T (float or math::float2) at the tokens' cursor: true, with the tokens consumed and
/// the value echoed under "editor", or false with an error logged and nothing consumed. A float is an
/// integer or a float token; a math::float2 is two of them separated by ",".
template <class T>
bool getValue(Tokenizer& tokens, T& out);
template <>
bool getValue<float>(Tokenizer& tokens, float& out);
template <>
bool getValue<math::float2>(Tokenizer& tokens, math::float2& out);

namespace rebinding {

/// Gives a delegate another object: what Method::getDelegate needs, and only for member functions.
template <class Sig>
class Rebound : public lang::FastDelegate<Sig> {
public:
    Rebound(const lang::DelegateMemento& memento, void* object) : lang::FastDelegate<Sig>(memento) {
        this->m_object = object;
    }
};

} // namespace rebinding

template <class Sig>
lang::FastDelegate<Sig> Method::getDelegate(unsigned long* object) const {
    lang::FastDelegate<Sig> bound = rebinding::Rebound<Sig>(m_delegate, object);
    traceSignature();
    return bound;
}

} // namespace editor::detail
