# Sanitizer builds: "address" runs ASan with UBSan, "thread" runs TSan.
# Every target in the tree, tests and benchmarks included, is built the same way.
if(ZELMAR_SANITIZE STREQUAL "address")
  set(ZELMAR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(ZELMAR_SANITIZE STREQUAL "thread")
  set(ZELMAR_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ZELMAR_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZELMAR_SANITIZE must be empty, 'address' or 'thread'")
endif()

if(ZELMAR_SANITIZER_FLAGS)
  add_compile_options(${ZELMAR_SANITIZER_FLAGS})
  add_link_options(${ZELMAR_SANITIZER_FLAGS})
endif()

# With the sanitizers' instrumentation, GCC's flow analysis reports uninitialised reads inside the standard
# library (std::regex's states, through httplib) that are not there; the Release build keeps the warning.
if(ZELMAR_SANITIZER_FLAGS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-maybe-uninitialized>)
endif()
