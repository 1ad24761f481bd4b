// Defaults for LeakSanitizer in the shell's tests, read when the sanitizer starts; LSAN_OPTIONS still
// overrides them. Without the sanitizer nothing reads the function.
//
// fontconfig keeps a little of what it allocates while it parses its configuration files at start-up (the
// start-up preparation gathers the system's faces through it), with nothing left pointing at it; that
// memory is the library's, taken once per process.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
