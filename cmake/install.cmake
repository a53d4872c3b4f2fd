# Installs the core libraries (every layer below the Qt layer), their headers and a CMake package:
# find_package(QuvDiag) gives QuvDiag::Core and the layers QuvDiag::Support, QuvDiag::Platform ...
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

get_property(quvdiag_layers GLOBAL PROPERTY QUVDIAG_LAYERS)
install(TARGETS ${quvdiag_layers} quvdiag_core
        EXPORT QuvDiagTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(layer IN LISTS quvdiag_layers)
  string(REPLACE "quvdiag_" "" folder ${layer})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder}/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quvdiag/${folder}
          FILES_MATCHING PATTERN "*.h" PATTERN "*_p.h" EXCLUDE)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/include/quvfunc.h ${PROJECT_BINARY_DIR}/generated/quvdiag_version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quvdiag)

set(quvdiag_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/QuvDiag)
install(EXPORT QuvDiagTargets NAMESPACE QuvDiag:: DESTINATION ${quvdiag_cmake_dir})
file(WRITE ${PROJECT_BINARY_DIR}/QuvDiagConfig.cmake
     "include(CMakeFindDependencyMacro)\nfind_dependency(Threads)\ninclude(\"\${CMAKE_CURRENT_LIST_DIR}/QuvDiagTargets.cmake\")\n")
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuvDiagConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuvDiagConfig.cmake ${PROJECT_BINARY_DIR}/QuvDiagConfigVersion.cmake
        DESTINATION ${quvdiag_cmake_dir})
