/*
 * Keeps the objects bound to a context in a doubly linked list threaded through the objects
 * themselves, so binding and unbinding need no allocation or search and a dying context can
 * release each one.
 */
#include <gr/Context.h>
#include <gr/ContextObject.h>

namespace gr {

ContextObject::~ContextObject() {
    unbindContext();
}

void ContextObject::bindContext(Context* context) {
    if (context == m_context)
        return;
    // An object is in one list at most. Unbinding also clears m_previousBound, which must be null
    // for the new head.
    unbindContext();
    if (!context)
        return;
    m_context = context;
    m_nextBound = context->m_boundObjects;
    if (m_nextBound)
        m_nextBound->m_previousBound = this;
    context->m_boundObjects = this;
}

void ContextObject::unbindContext() {
    if (!m_context)
        return;
    if (m_previousBound)
        m_previousBound->m_nextBound = m_nextBound;
    else
        m_context->m_boundObjects = m_nextBound;
    if (m_nextBound)
        m_nextBound->m_previousBound = m_previousBound;
    m_context = nullptr;
    m_previousBound = nullptr;
    m_nextBound = nullptr;
}

void ContextObject::lock(LockType) {}

void ContextObject::unlock() {}

ContextObject::LockType ContextObject::locked() const {
    return LOCK_READWRITE;
}

ContextObject::Lock::Lock(ContextObject* object, LockType type) : m_object(object) {
    m_object->lock(type);
}

ContextObject::Lock::~Lock() {
    m_object->unlock();
}

} // namespace gr
