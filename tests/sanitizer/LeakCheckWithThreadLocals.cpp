// The leak check at exit, with many threads alive that each hold a thread-local block of a library loaded
// at run time, as the GL driver's threads do.
//
// To find the blocks of such libraries, GCC 12's AddressSanitizer follows __tls_get_addr() and, for a
// block that starts 16 bytes into a page, reads a header that older C libraries put before it. Today's
// C library takes the block with malloc(); where malloc() placed it there, the "header" is the allocator's
// own, and the leak checker later scans from an address it makes of it, and dies ("Tracer caught signal
// 11"). With two hundred threads one of them nearly always meets it. Every program of the sanitizer build
// has intercept_tls_get_addr=0 among its compiled-in defaults (cmake/sanitizer/SanitizerDefaults.cpp): the
// blocks are then found as what they are, heap blocks reachable from each thread's own data, and this
// program ends with status 0, started by ctest or by hand, whatever ASAN_OPTIONS holds but that option.
#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

constexpr int THREADS = 200;

// Never destroyed: at exit the threads still wait on them.
std::mutex& mutex = *new std::mutex;
std::condition_variable& changed = *new std::condition_variable;
int started = 0;

} // namespace

int main() {
    void* library = dlopen(THREAD_LOCAL_LIBRARY, RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto touchBlock = reinterpret_cast<char* (*)()>(dlsym(library, "touchBlock"));
    if (touchBlock == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    for (int i = 0; i < THREADS; ++i) {
        std::thread([touchBlock] {
            touchBlock();
            std::unique_lock<std::mutex> lock(mutex);
            ++started;
            changed.notify_all();
            changed.wait(lock, [] { return false; }); // alive until the process ends, as a driver's pool
        }).detach();
    }
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [] { return started == THREADS; });
    return 0;
}
