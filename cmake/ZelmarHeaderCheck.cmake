# zelmar_header_check()
#
# Compiles each public header under engine/include/ on its own, in a file that includes nothing
# else, so that a header missing an include of its own fails the build. Batched builds and
# precompiled headers would hide that, so this target uses neither.
function(zelmar_header_check)
  set(include_dir "${PROJECT_SOURCE_DIR}/engine/include")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${include_dir}" "${include_dir}/*.h")
  set(sources "")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" source "${CMAKE_CURRENT_BINARY_DIR}/header_check/${header}")
    set(text "#include \"${header}\"\n")
    # Rewritten only when the text changes, so that a new configure rebuilds nothing.
    if(EXISTS "${source}")
      file(READ "${source}" old)
    else()
      set(old "")
    endif()
    if(NOT old STREQUAL text)
      file(WRITE "${source}" "${text}")
    endif()
    list(APPEND sources "${source}")
  endforeach()
  add_library(zelmar_header_check OBJECT ${sources})
  set_target_properties(zelmar_header_check PROPERTIES UNITY_BUILD OFF DISABLE_PRECOMPILE_HEADERS ON)
  # Only the parse matters: no optimisation keeps each file cheap.
  target_compile_options(zelmar_header_check PRIVATE -O0)
  target_link_libraries(zelmar_header_check PRIVATE zelmar_engine zelmar_warnings)
endfunction()
