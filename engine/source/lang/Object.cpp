#include <lang/Object.h>

namespace lang {

Object::WeakBlock* Object::acquireWeakBlock() const {
    WeakBlock* block = m_weakBlock.load(std::memory_order_acquire);
    if (block == nullptr) {
        auto* made = new WeakBlock(const_cast<Object*>(this));
        if (m_weakBlock.compare_exchange_strong(block, made, std::memory_order_acq_rel))
            return made;
        delete made; // another thread made the block first; share it
    }
    block->retain();
    return block;
}

Object::~Object() {
    WeakBlock* block = m_weakBlock.load(std::memory_order_acquire);
    if (block == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(block->m_mutex);
        block->m_target = nullptr;
    }
    block->release();
}

Object* Object::WeakBlock::lockTarget() noexcept {
    // The object cannot finish its destructor while the mutex is held, so its
    // count may be read; a count of 0 means it is being destroyed (or was never
    // owned), and reviving it would delete it twice.
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_target == nullptr)
        return nullptr;
    std::atomic<int32_t>& references = m_target->m_references;
    int32_t count = references.load(std::memory_order_relaxed);
    do {
        if (count == 0)
            return nullptr;
    } while (!references.compare_exchange_weak(count, count + 1, std::memory_order_relaxed));
    return m_target;
}

} // namespace lang
