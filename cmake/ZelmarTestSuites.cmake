# zelmar_test_suites(<target> [PREFIX <name>])
#
# Registers the GoogleTest program <target> with CTest as one test per test suite, named
# <name>.<Suite> (<name> is the program's name without "_tests" unless given). A suite runs in one
# process: starting a process, and with it a sanitizer runtime or a GL context, once per case cost
# more than most cases themselves. The suites are listed when ctest starts, from the program as built,
# and listed again only after the program changes.
set(ZELMAR_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ZelmarTestSuitesList.cmake")

function(zelmar_test_suites target)
  cmake_parse_arguments(ARG "" "PREFIX" "" ${ARGN})
  if(NOT ARG_PREFIX)
    string(REGEX REPLACE "_tests$" "" ARG_PREFIX "${target}")
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(ZTS_EXECUTABLE \"$<TARGET_FILE:${target}>\")
set(ZTS_PREFIX \"${ARG_PREFIX}\")
set(ZTS_LIST_FILE \"${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake\")
set(ZTS_WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${ZELMAR_TEST_SUITES_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
