# Runs the script that turns a test program's list of cases into one ctest test per suite on a made-up
# program whose parameter descriptions hold the characters that CMake's lists treat specially, and
# checks that every suite comes out, in order, and nothing else.
#   cmake -DSCRIPT=<ZelmarTestSuitesList.cmake> -DWORK_DIR=<folder> -P TestSuitesListTest.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/fake_tests" [=[#!/bin/sh
cat <<'LIST'
Running main() from gtest_main.cc
First.
  Reads/0  # GetParam() = "a[0"
  Reads/1  # GetParam() = "b;c"
Texts/Second.
  Reads/0  # GetParam() = "]"
  Reads/1  # GetParam() = "[[x]]"
Third.
  Plain
LIST
]=])
file(CHMOD "${WORK_DIR}/fake_tests" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# ctest's own commands, which a script run with -P does not have: they only note what was declared.
function(add_test name)
  set_property(GLOBAL APPEND PROPERTY declared_tests "${name}")
endfunction()
function(set_tests_properties)
endfunction()

set(ZTS_EXECUTABLE "${WORK_DIR}/fake_tests")
set(ZTS_PREFIX "fake")
set(ZTS_LIST_FILE "${WORK_DIR}/fake_tests_suites.cmake")
set(ZTS_WORKING_DIRECTORY "${WORK_DIR}")
include("${SCRIPT}")

get_property(declared GLOBAL PROPERTY declared_tests)
set(expected "fake.First;fake.Texts/Second;fake.Third")
if(NOT declared STREQUAL expected)
  message(FATAL_ERROR "declared tests: '${declared}', expected '${expected}'")
endif()
