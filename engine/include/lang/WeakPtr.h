#pragma once

#include <cstddef>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <type_traits>
#include <utility>

namespace lang {

/// Weak reference to a lang::Object: observes the object without keeping it
/// alive, and locks to a null lang::Ptr once the object is gone.
///
/// All weak references to one object share the object's weak-reference
/// block; the first one makes it.
///
/// ```
/// lang::WeakPtr<Entity> target = entity;
/// if (lang::Ptr<Entity> alive = target.lock())
///     alive->update();
/// ```
template <class T>
class WeakPtr {
public:
    /// Null: refers to no block.
    constexpr WeakPtr() noexcept = default;

    /// Null.
    constexpr WeakPtr(std::nullptr_t) noexcept {}

    /// Refers to the block of `object`, making it when the object has none;
    /// a null `object` gives a null weak reference.
    WeakPtr(T* object) : m_block(object ? object->acquireWeakBlock() : nullptr) {}

    /// Refers to the block of the object `pointer` holds (of T or a derived type).
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(const Ptr<U>& pointer) : WeakPtr(static_cast<T*>(pointer.get())) {}

    WeakPtr(const WeakPtr& other) noexcept : m_block(other.m_block) {
        if (m_block)
            m_block->retain();
    }

    /// Shares the block of a weak reference to a derived type.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(const WeakPtr<U>& other) noexcept : m_block(other.m_block) {
        if (m_block)
            m_block->retain();
    }

    WeakPtr(WeakPtr&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}

    ~WeakPtr() { reset(); }

    // Each assignment takes the new block before it drops the old one.
    WeakPtr& operator=(const WeakPtr& other) noexcept {
        WeakPtr(other).swap(*this);
        return *this;
    }

    WeakPtr& operator=(WeakPtr&& other) noexcept {
        WeakPtr(std::move(other)).swap(*this);
        return *this;
    }

    /// Drops the block's count; the weak reference becomes null.
    void reset() noexcept {
        if (Object::WeakBlock* block = std::exchange(m_block, nullptr))
            block->release();
    }

    void swap(WeakPtr& other) noexcept { std::swap(m_block, other.m_block); }

    /// A lang::Ptr to the object while some lang::Ptr holds it; null once it
    /// is gone, while it is being destroyed, or when this reference is null.
    Ptr<T> lock() const noexcept {
        Object* target = m_block ? m_block->lockTarget() : nullptr;
        return Ptr<T>(static_cast<T*>(target), typename Ptr<T>::Adopt{});
    }

private:
    template <class U>
    friend class WeakPtr;

    Object::WeakBlock* m_block = nullptr;
};

} // namespace lang
