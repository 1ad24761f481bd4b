# Installs the engine's headers, static libraries and a CMake package, so that
# another project can find_package(Zelmar CONFIG) and link Zelmar::engine.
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
install(DIRECTORY "${PROJECT_SOURCE_DIR}/engine/include/" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Zelmar)
install(EXPORT ZelmarTargets NAMESPACE Zelmar:: DESTINATION ${config_dir})
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/ZelmarConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/ZelmarConfig.cmake" INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/ZelmarConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/ZelmarConfig.cmake" "${PROJECT_BINARY_DIR}/ZelmarConfigVersion.cmake"
  DESTINATION ${config_dir})
