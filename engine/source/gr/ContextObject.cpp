#include <gr/ContextObject.h>

namespace gr {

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
