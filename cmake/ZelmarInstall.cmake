# Installs the engine's headers, static libraries, built-in shaders and a CMake package, so that
# another project can find_package(Zelmar CONFIG) and link Zelmar::engine, or ask for some libraries
# only (find_package(Zelmar CONFIG COMPONENTS gr)), which finds only the packages those need.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

add_library(zelmar_engine INTERFACE)
foreach(library IN LISTS ZELMAR_LIBRARIES)
  target_link_libraries(zelmar_engine INTERFACE zelmar_${library})
endforeach()
set_target_properties(zelmar_engine PROPERTIES EXPORT_NAME engine)
add_library(Zelmar::engine ALIAS zelmar_engine)

set(zelmar_targets zelmar_engine)
foreach(library IN LISTS ZELMAR_LIBRARIES)
  list(APPEND zelmar_targets zelmar_${library})
endforeach()

install(TARGETS ${zelmar_targets} EXPORT ZelmarTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
foreach(include_dir IN LISTS ZELMAR_INCLUDE_DIRS)
  install(DIRECTORY "${include_dir}/" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endforeach()
# The effects the render context draws with; Zelmar_SHADER_DIR names their folder.
set(ZELMAR_SHADER_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/zelmar/shaders)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/data/shaders/" DESTINATION ${ZELMAR_SHADER_INSTALL_DIR})

# What each library links, read from the targets: the engine libraries it builds on and the imported
# targets of other packages (those of a static library's private dependencies too, which reach the
# final link). The package config turns these into the find calls a set of components needs.
set(ZELMAR_COMPONENT_GRAPH "")
foreach(library IN ITEMS engine ${ZELMAR_LIBRARIES})
  get_target_property(links zelmar_${library} INTERFACE_LINK_LIBRARIES)
  set(engine_links "")
  set(package_links "")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(link MATCHES "^\\$<BUILD_INTERFACE:" OR link STREQUAL "")
      continue()
    elseif(link MATCHES "^zelmar_(.+)$")
      list(APPEND engine_links ${CMAKE_MATCH_1})
    elseif(link MATCHES "::")
      list(APPEND package_links ${link})
    endif()
  endforeach()
  string(APPEND ZELMAR_COMPONENT_GRAPH
    "set(_zelmar_links_${library} \"${engine_links}\")\n"
    "set(_zelmar_packages_${library} \"${package_links}\")\n")
endforeach()
string(REPLACE ";" " " ZELMAR_COMPONENT_NAMES "engine ${ZELMAR_LIBRARIES}")

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Zelmar)
install(EXPORT ZelmarTargets NAMESPACE Zelmar:: DESTINATION ${config_dir})
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/ZelmarConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/ZelmarConfig.cmake" INSTALL_DESTINATION ${config_dir}
  PATH_VARS ZELMAR_SHADER_INSTALL_DIR)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/ZelmarConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/ZelmarConfig.cmake" "${PROJECT_BINARY_DIR}/ZelmarConfigVersion.cmake"
  DESTINATION ${config_dir})
