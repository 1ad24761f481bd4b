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
