#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace lang {

template <class T>
class WeakPtr;

/// Base of every reference-counted object.
///
/// The reference count lives inside the object. A new object is owned by
/// nobody (count 0) until the first lang::Ptr takes it, and the lang::Ptr that
/// drops the last count deletes it through the virtual destructor. Only
/// objects allocated with `new` may be handed to a lang::Ptr.
///
/// Weak references (lang::WeakPtr) share one small block per object, made by
/// the first of them; it outlives the object while weak references remain
/// and then reads as "gone".
///
/// Counts are atomic, so references to one object may be taken and dropped
/// on several threads at once.
///
/// ```
/// class Sprite : public lang::Object { ... };
/// lang::Ptr<Sprite> sprite = new Sprite;    // count 1
/// lang::WeakPtr<Sprite> watcher = sprite;   // makes the weak-reference block
/// ```
class Object {
public:
    /// The record shared by all weak references to one object.
    ///
    /// Its count is the number of weak references plus 1 while the object
    /// lives; its target is the object, or null once the object is gone.
    class WeakBlock {
    public:
        WeakBlock(const WeakBlock&) = delete;
        WeakBlock& operator=(const WeakBlock&) = delete;

        /// Adds one count for a new weak reference.
        void retain() noexcept { m_count.fetch_add(1, std::memory_order_relaxed); }

        /// Drops one count and frees the block when it was the last.
        void release() noexcept {
            if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
                delete this;
        }

        /// The target with one more reference on it, or null when the target
        /// is gone, being destroyed or owned by no lang::Ptr.
        Object* lockTarget() noexcept;

        /// Weak references to the block, plus 1 while the object lives.
        int32_t count() const noexcept { return m_count.load(std::memory_order_relaxed); }

    private:
        friend class Object;
        explicit WeakBlock(Object* target) noexcept : m_target(target) {}
        ~WeakBlock() = default;

        std::atomic<int32_t> m_count{2}; // the object's count and the first weak reference's
        Object* m_target;
        std::mutex m_mutex; // guards m_target against the object's destructor
    };

    /// Count 0, no weak-reference block.
    Object() noexcept = default;

    /// The copy starts unowned, with no weak-reference block, whatever the source holds.
    Object(const Object&) noexcept {}

    /// Leaves the count and the weak-reference block as they are: they are not part of the value.
    Object& operator=(const Object&) noexcept { return *this; }

    /// Tells the weak references that the object is gone.
    virtual ~Object();

    /// Adds one reference. lang::Ptr calls this; call it by hand only to
    /// carry a reference where no lang::Ptr can go.
    void retain() const noexcept { m_references.fetch_add(1, std::memory_order_relaxed); }

    /// Drops one reference and deletes the object when it was the last.
    void release() const noexcept {
        if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    /// The number of lang::Ptr holding the object.
    int32_t referenceCount() const noexcept { return m_references.load(std::memory_order_relaxed); }

    /// The count of the weak-reference block, or 0 when the object has none.
    int32_t weakBlockCount() const noexcept {
        const WeakBlock* block = m_weakBlock.load(std::memory_order_acquire);
        return block ? block->count() : 0;
    }

private:
    template <class T>
    friend class WeakPtr;

    /// The weak-reference block with one more count on it, made on first use.
    WeakBlock* acquireWeakBlock() const;

    mutable std::atomic<int32_t> m_references{0};
    mutable std::atomic<WeakBlock*> m_weakBlock{nullptr};
};

} // namespace lang
