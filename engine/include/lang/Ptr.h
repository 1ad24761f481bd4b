#pragma once

#include <cstddef>
#include <functional>
#include <lang/Object.h>
#include <type_traits>
#include <utility>

namespace lang {

/// Intrusive strong pointer to a lang::Object: one pointer wide, null or
/// holding one reference on its object.
///
/// A new reference is always counted before the old one is dropped, so
/// assigning a pointer to itself, or to an object that only the old
/// reference keeps alive, is safe.
///
/// ```
/// lang::Ptr<Stream> stream = new FileStream(path);
/// lang::Ptr<Object> any = stream;    // count 2
/// stream = nullptr;                  // count 1
/// ```
template <class T>
class Ptr {
public:
    using element_type = T;

    /// Null.
    constexpr Ptr() noexcept = default;

    /// Null.
    constexpr Ptr(std::nullptr_t) noexcept {}

    /// Takes a reference on `object` (which may be null).
    Ptr(T* object) noexcept : m_object(object) {
        if (m_object)
            m_object->retain();
    }

    Ptr(const Ptr& other) noexcept : Ptr(other.m_object) {}

    /// Shares the object of a pointer to a derived type.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(const Ptr<U>& other) noexcept : Ptr(other.get()) {}

    /// Takes over the reference of `other`, which becomes null.
    Ptr(Ptr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

    /// Takes over the reference of a pointer to a derived type, which becomes null.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(Ptr<U>&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

    /// Drops the reference; the last one deletes the object.
    ~Ptr() {
        if (m_object)
            m_object->release();
    }

    Ptr& operator=(const Ptr& other) noexcept {
        reset(other.m_object);
        return *this;
    }

    Ptr& operator=(Ptr&& other) noexcept {
        Ptr(std::move(other)).swap(*this);
        return *this;
    }

    Ptr& operator=(T* object) noexcept {
        reset(object);
        return *this;
    }

    /// Holds `object` (or nothing) instead: takes the new reference, then drops the old one.
    void reset(T* object = nullptr) noexcept {
        if (object)
            object->retain();
        T* old = std::exchange(m_object, object);
        if (old)
            old->release();
    }

    void swap(Ptr& other) noexcept { std::swap(m_object, other.m_object); }

    /// The raw pointer; the reference stays with this Ptr.
    T* get() const noexcept { return m_object; }

    T& operator*() const noexcept { return *m_object; }
    T* operator->() const noexcept { return m_object; }

    explicit operator bool() const noexcept { return m_object != nullptr; }

private:
    template <class U>
    friend class Ptr;
    template <class U>
    friend class WeakPtr;

    struct Adopt {};

    /// Holds `object` with a reference the caller already took.
    Ptr(T* object, Adopt) noexcept : m_object(object) {}

    T* m_object = nullptr;
};

template <class T, class U>
bool operator==(const Ptr<T>& a, const Ptr<U>& b) noexcept {
    return a.get() == b.get();
}
template <class T, class U>
bool operator!=(const Ptr<T>& a, const Ptr<U>& b) noexcept {
    return a.get() != b.get();
}
template <class T, class U>
bool operator==(const Ptr<T>& a, U* b) noexcept {
    return a.get() == b;
}
template <class T, class U>
bool operator!=(const Ptr<T>& a, U* b) noexcept {
    return a.get() != b;
}
template <class T, class U>
bool operator==(T* a, const Ptr<U>& b) noexcept {
    return a == b.get();
}
template <class T, class U>
bool operator!=(T* a, const Ptr<U>& b) noexcept {
    return a != b.get();
}
template <class T>
bool operator==(const Ptr<T>& a, std::nullptr_t) noexcept {
    return !a;
}
template <class T>
bool operator!=(const Ptr<T>& a, std::nullptr_t) noexcept {
    return static_cast<bool>(a);
}
template <class T>
bool operator==(std::nullptr_t, const Ptr<T>& b) noexcept {
    return !b;
}
template <class T>
bool operator!=(std::nullptr_t, const Ptr<T>& b) noexcept {
    return static_cast<bool>(b);
}

/// Orders by address, so that Ptr can key ordered containers.
template <class T, class U>
bool operator<(const Ptr<T>& a, const Ptr<U>& b) noexcept {
    return std::less<const void*>()(a.get(), b.get());
}

} // namespace lang

template <class T>
struct std::hash<lang::Ptr<T>> {
    std::size_t operator()(const lang::Ptr<T>& pointer) const noexcept {
        return std::hash<T*>()(pointer.get());
    }
};
