# How the tree compiles quickly. With ZELMAR_UNITY_BUILD on, every target's sources compile as a
# unity build: CMake joins them into a few files, so that the standard library, GoogleTest and the
# engine's headers are parsed, and their inline code compiled, once per group instead of once per
# source file.
#
# A source's group follows from its own path alone (a hash of it), never from the files around
# it: adding or removing a file moves no other file into a new group, so a clash between two
# files shows up when the second one is written, in the build of whoever wrote it.
#
# Sources join a group as they are: two files of one target must not both define the same name
# at file scope (a static function, or anything in an anonymous namespace). Give such helpers
# names of their own, or, where a file cannot share a group, set the source property
# SKIP_UNITY_BUILD_INCLUSION on it.
# One group a target: every group parses the shared headers again and compiles their inline code
# again, so each further group adds work (a second group cost the full build about a quarter more),
# and a build on two cores waits for the work in all; the tree's many targets keep more cores busy.
set(ZELMAR_UNITY_GROUPS 1 CACHE STRING "How many unity files each target's sources are split into")
set(CMAKE_UNITY_BUILD ${ZELMAR_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_MODE GROUP)

# zelmar_unity_groups(<directory>)
#
# Gives each source of every unity-built target in <directory> and below its group.
function(zelmar_unity_groups directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(unity ${target} UNITY_BUILD)
    get_target_property(mode ${target} UNITY_BUILD_MODE)
    if(NOT unity OR NOT mode STREQUAL "GROUP")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
        continue()
      endif()
      get_source_file_property(skip "${source}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(skip)
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" OUTPUT_VARIABLE path)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")
      string(MD5 hash "${path}")
      string(SUBSTRING "${hash}" 0 6 hash)
      math(EXPR group "0x${hash} % ${ZELMAR_UNITY_GROUPS}")
      set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
        PROPERTIES UNITY_GROUP "group${group}")
    endforeach()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    zelmar_unity_groups("${subdirectory}")
  endforeach()
endfunction()

# GCC takes every file that a unity file includes for a header, and warns when a class there holds
# a type from that file's anonymous namespace. In a source file that is sound; targets built file
# by file (the header check among them) keep the warning.
target_compile_options(zelmar_warnings INTERFACE
  $<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-Wno-subobject-linkage>)

# Test programs link the engine's libraries as they are built; only the test code itself compiles
# at -O1, in half the time that -O2 or -O3 take. Debug builds keep -O0, and so do the sanitizer builds:
# there the instrumented test code takes two to three times longer at -O1 than at -O0, while the tests
# spend their time in the libraries.
add_library(zelmar_test_build INTERFACE)
if(ZELMAR_SANITIZE STREQUAL "")
  target_compile_options(zelmar_test_build INTERFACE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
else()
  target_compile_options(zelmar_test_build INTERFACE -O0)
endif()
