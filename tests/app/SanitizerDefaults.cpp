// Defaults for AddressSanitizer in the application's tests, read when the sanitizer starts; ASAN_OPTIONS
// still overrides them. Without the sanitizer nothing reads the function.
//
// Mesa's llvmpipe compiles shaders with LLVM, which frees with free() buffers it took with
// operator new(std::nothrow). That mismatch lies inside the driver, not in code built here, so its check
// is off for this test program.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "alloc_dealloc_mismatch=0";
}

// fontconfig keeps a little of what it allocates while it parses its configuration files at start-up (the
// root resources' system fonts look faces up through it), with nothing left pointing at it; that memory is
// the library's, taken once per process.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
