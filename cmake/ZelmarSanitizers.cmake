# Sanitizer builds: "address" runs ASan with UBSan, "thread" runs TSan.
# Every target in the tree, tests and benchmarks included, is built the same way.
# GCC's "undefined" group leaves out float-cast-overflow: a float or double converted to an integer type that
# cannot hold it (a number from outside on its way to an int) is checked as well.
if(ZELMAR_SANITIZE STREQUAL "address")
  set(ZELMAR_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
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

# zelmar_sanitizer_defaults(<directory> [GL_DRIVER <target>...])
#
# With AddressSanitizer, compiles sanitizer/SanitizerDefaults.cpp into every executable in <directory> and
# below: the defaults a program needs (see that file) hold however it is started, by ./test, ctest or by
# hand. The GL_DRIVER programs load the GL driver and get its exceptions too. Call it once, after every
# target is declared.
set(ZELMAR_SANITIZER_DEFAULTS_SOURCE "${CMAKE_CURRENT_LIST_DIR}/sanitizer/SanitizerDefaults.cpp")

function(zelmar_sanitizer_defaults directory)
  cmake_parse_arguments(ARG "" "" "GL_DRIVER" ${ARGN})
  if(NOT ZELMAR_SANITIZE STREQUAL "address")
    return()
  endif()
  foreach(target IN LISTS ARG_GL_DRIVER)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES ZELMAR_LOADS_GL_DRIVER ON)
    endif()
  endforeach()
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    target_sources(${target} PRIVATE "${ZELMAR_SANITIZER_DEFAULTS_SOURCE}")
    set_source_files_properties("${ZELMAR_SANITIZER_DEFAULTS_SOURCE}" TARGET_DIRECTORY ${target} PROPERTIES
      SKIP_UNITY_BUILD_INCLUSION ON
      COMPILE_DEFINITIONS "ZELMAR_LOADS_GL_DRIVER=$<BOOL:$<TARGET_PROPERTY:ZELMAR_LOADS_GL_DRIVER>>")
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    zelmar_sanitizer_defaults("${subdirectory}" GL_DRIVER ${ARG_GL_DRIVER})
  endforeach()
endfunction()
