# Run by ctest for each test program (see ZelmarTestSuites.cmake): lists the program's suites into
# ZTS_LIST_FILE when the program is newer than the list, then declares one test per suite.
if(NOT EXISTS "${ZTS_EXECUTABLE}")
  get_filename_component(zts_program "${ZTS_EXECUTABLE}" NAME)
  add_test("${ZTS_PREFIX}.NOT_BUILT" "${zts_program}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${ZTS_LIST_FILE}" OR "${ZTS_EXECUTABLE}" IS_NEWER_THAN "${ZTS_LIST_FILE}")
  execute_process(COMMAND "${ZTS_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${ZTS_WORKING_DIRECTORY}" TIMEOUT 60
    OUTPUT_VARIABLE zts_output ERROR_VARIABLE zts_error RESULT_VARIABLE zts_result)
  if(NOT zts_result EQUAL 0)
    message(FATAL_ERROR
      "${ZTS_EXECUTABLE} --gtest_list_tests failed (${zts_result}):\n${zts_output}${zts_error}")
  endif()
  # Parameter descriptions after "#" may hold any character; only the suite lines matter. A ";" would
  # split a line, and an unmatched "[" or "]" would keep CMake from splitting the list at the lines
  # after it, which would drop every suite listed after that description.
  string(REPLACE ";" "" zts_output "${zts_output}")
  string(REPLACE "[" "" zts_output "${zts_output}")
  string(REPLACE "]" "" zts_output "${zts_output}")
  string(REPLACE "\n" ";" zts_lines "${zts_output}")
  set(zts_content "")
  foreach(zts_line IN LISTS zts_lines)
    if(zts_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(zts_suite "${CMAKE_MATCH_1}")
      string(APPEND zts_content
        "add_test([==[${ZTS_PREFIX}.${zts_suite}]==] [==[${ZTS_EXECUTABLE}]==] "
        "[==[--gtest_filter=${zts_suite}.*]==])\n"
        "set_tests_properties([==[${ZTS_PREFIX}.${zts_suite}]==] PROPERTIES\n"
        "  WORKING_DIRECTORY [==[${ZTS_WORKING_DIRECTORY}]==]\n"
        "  ENVIRONMENT [==[ALSOFT_DRIVERS=null;MESA_GLES_VERSION_OVERRIDE=2.0]==])\n")
    endif()
  endforeach()
  file(WRITE "${ZTS_LIST_FILE}" "${zts_content}")
endif()
include("${ZTS_LIST_FILE}")
