// Defaults for AddressSanitizer and LeakSanitizer, compiled into every program of a build with
// ZELMAR_SANITIZE=address (see ZelmarSanitizers.cmake), so that a program run on its own behaves as it does
// under ./test; ASAN_OPTIONS and LSAN_OPTIONS still override them. Without the sanitizer nothing reads
// these functions.
//
// - intercept_tls_get_addr=0: GCC 12's leak checker otherwise takes some thread-local blocks of the
//   libraries loaded at run time (the GL driver's) for blocks of an old C library and dies scanning an
//   address it made up ("Tracer caught signal 11"); without it, those blocks are still scanned, as the heap
//   blocks they are (tests/sanitizer/LeakCheckWithThreadLocals.cpp).
// - alloc_dealloc_mismatch=0, only in the programs that load the GL driver (ZELMAR_LOADS_GL_DRIVER):
//   Mesa's llvmpipe compiles shaders with LLVM, which frees with free() buffers it took with
//   operator new(std::nothrow). That mismatch lies inside the driver, not in code built here; every other
//   program keeps the check.
// - fontconfig keeps a little of what it allocates while it parses its configuration files, with nothing
//   left pointing at it; that memory is the library's, taken once per process. So does libdbus, which SDL
//   opens for a window (about 1 KiB of the connection it sets up, left to the process's end). The
//   suppressions are not reported on standard error, which belongs to the program's own messages. Mesa's
//   software driver is suppressed alike: a run that ends right after its first frame, on a loaded machine,
//   now and then ends while the driver holds a block of about 4 KiB that only its own threads knew of,
//   reported with no frame but the driver's (seen in about 1 of 12 such runs under load).
// - The programs that load the GL driver keep it loaded to their end: a window's driver (Mesa's, from a
//   dri/ folder) is unloaded when the display closes, and the blocks that only its own variables still
//   pointed at would then read as leaks, with their stacks in a library no longer there to name.

#ifndef ZELMAR_LOADS_GL_DRIVER
#define ZELMAR_LOADS_GL_DRIVER 0
#endif

#if ZELMAR_LOADS_GL_DRIVER
#include <cstring>
#include <dlfcn.h>
#include <link.h>

/// Unloads every library but a GL driver (a library in a dri/ folder), which stays to the process's end.
extern "C" __attribute__((visibility("default"))) int dlclose(void* handle) noexcept {
    using Close = int (*)(void*);
    static const auto unload = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* library = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &library) == 0 && library && library->l_name &&
        std::strstr(library->l_name, "/dri/"))
        return 0;
    return unload(handle);
}
#endif

extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return ZELMAR_LOADS_GL_DRIVER ? "intercept_tls_get_addr=0:alloc_dealloc_mismatch=0"
                                  : "intercept_tls_get_addr=0";
}

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
