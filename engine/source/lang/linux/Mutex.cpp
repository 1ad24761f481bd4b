#include <lang/Mutex.h>
#include <pthread.h>

namespace lang {

// The platform's recursive mutex. Lock and unlock results are ignored: with a valid, recursive mutex
// used as documented they cannot fail.
class Mutex::MutexImpl {
public:
    MutexImpl() {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~MutexImpl() { pthread_mutex_destroy(&m_mutex); }

    MutexImpl(const MutexImpl&) = delete;
    MutexImpl& operator=(const MutexImpl&) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};

Mutex::Mutex() : m_impl(std::make_shared<MutexImpl>()) {}

Mutex::~Mutex() = default;

void Mutex::lock() {
    m_impl->lock();
}

void Mutex::unlock() {
    m_impl->unlock();
}

} // namespace lang
