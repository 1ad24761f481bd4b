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
//   suppressions are not reported on standard error, which belongs to the program's own messages.

#ifndef ZELMAR_LOADS_GL_DRIVER
#define ZELMAR_LOADS_GL_DRIVER 0
#endif

extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return ZELMAR_LOADS_GL_DRIVER ? "intercept_tls_get_addr=0:alloc_dealloc_mismatch=0" : "intercept_tls_get_addr=0";
}

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
