# zelmar_library(<name> [ROOT <folder>] [MERGES <library>...] [DEPENDS <target>...]
#                [PRIVATE_DEPENDS <target>...])
#
# Declares the engine library <name>: public headers in <folder>/include/<name>/,
# sources anywhere below <folder>/source/<name>/, where <folder> is engine unless
# ROOT names another top-level folder (the cloud client lives in cloud/). The
# target is zelmar_<name>, exported and aliased as Zelmar::<name>. A library
# without sources yet is a header-only interface target.
#
# MERGES names libraries that depend on <name> as much as <name> depends on
# them: their sources build into this one target, and each keeps its name as
# an interface target (zelmar_<library>, Zelmar::<library>) that links it.
set(ZELMAR_LIBRARIES "" CACHE INTERNAL "")
# The folders of public headers that the install copies: engine/include and those of other roots.
set(ZELMAR_INCLUDE_DIRS "" CACHE INTERNAL "")

function(zelmar_library name)
  cmake_parse_arguments(ARG "" "ROOT" "MERGES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  if(NOT ARG_ROOT)
    set(ARG_ROOT engine)
  endif()
  set(root "${PROJECT_SOURCE_DIR}/${ARG_ROOT}")
  set(target zelmar_${name})
  set(patterns "")
  foreach(part IN ITEMS ${name} ${ARG_MERGES})
    list(APPEND patterns "${root}/source/${part}/*.cpp" "${root}/source/${part}/*.c")
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  set(include_dir "${root}/include")
  if(NOT include_dir IN_LIST ZELMAR_INCLUDE_DIRS)
    set(ZELMAR_INCLUDE_DIRS ${ZELMAR_INCLUDE_DIRS} "${include_dir}" CACHE INTERNAL "")
  endif()

  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target}
      PUBLIC "$<BUILD_INTERFACE:${include_dir}>" "$<INSTALL_INTERFACE:include>"
      PRIVATE "${root}/source")
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS}
      PRIVATE $<BUILD_INTERFACE:zelmar_warnings> ${ARG_PRIVATE_DEPENDS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target}
      INTERFACE "$<BUILD_INTERFACE:${include_dir}>" "$<INSTALL_INTERFACE:include>")
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
  target_compile_features(${target} INTERFACE cxx_std_17)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name} OUTPUT_NAME zelmar-${name})
  add_library(Zelmar::${name} ALIAS ${target})
  set(libraries ${ZELMAR_LIBRARIES} ${name})

  foreach(part IN LISTS ARG_MERGES)
    add_library(zelmar_${part} INTERFACE)
    target_link_libraries(zelmar_${part} INTERFACE ${target})
    set_target_properties(zelmar_${part} PROPERTIES EXPORT_NAME ${part})
    add_library(Zelmar::${part} ALIAS zelmar_${part})
    list(APPEND libraries ${part})
  endforeach()
  set(ZELMAR_LIBRARIES ${libraries} CACHE INTERNAL "")
endfunction()

# zelmar_test_depends(<library> <target>...)
#
# Extra libraries that the tests and benchmarks of <library> link, such as a
# reference implementation to compare against.
function(zelmar_test_depends name)
  set(ZELMAR_TEST_DEPENDS_${name} ${ARGN} CACHE INTERNAL "")
endfunction()

# The private source folder of <library>, which its tests and benchmarks may include from.
function(zelmar_source_dir name out)
  get_target_property(dirs zelmar_${name} INCLUDE_DIRECTORIES)
  set(${out} "${PROJECT_SOURCE_DIR}/engine/source" PARENT_SCOPE)
  foreach(dir IN LISTS dirs)
    if(dir MATCHES "/source$")
      set(${out} "${dir}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# zelmar_test(<library>)
#
# One GoogleTest executable per library, from every source below tests/<library>/.
# Libraries never share a test process: their process-wide tables have no reset.
function(zelmar_test name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(target ${name}_tests)
  add_executable(${target} ${sources})
  zelmar_source_dir(${name} source_dir)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests"
    "${PROJECT_SOURCE_DIR}/engine/source"
    "${source_dir}")
  target_link_libraries(${target} PRIVATE Zelmar::${name} ${ZELMAR_TEST_DEPENDS_${name}} zelmar_test_support
    zelmar_test_build zelmar_warnings GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE ZELMAR_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  zelmar_test_suites(${target})
endfunction()
