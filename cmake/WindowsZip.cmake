# The Windows zip, made by `cpack -G ZIP` in the MinGW build folder: what a Windows developer takes to
# call BMPFlip, and the tool, under one folder CorvaneBMPFlip-<version>-win64:
#   bin/CorvaneBMPFlip.dll, bin/bmpflip.exe   the DLL and the tool beside it, which loads it
#   lib/CorvaneBMPFlip.dll.a                  the import library, for MinGW-w64
#   lib/CorvaneBMPFlip.def                    the exports, for making an import library with lib.exe
#   include/CorvaneBMPFlip.h
#   README.md, LICENSE.txt
# The GCC runtimes are linked in statically (the toolchain file): nothing else needs to be beside them.
# The zip's files are a component of their own, left out of the full install.
set(zip_component windows_zip)
install(TARGETS CorvaneBMPFlip
  RUNTIME DESTINATION bin COMPONENT ${zip_component} EXCLUDE_FROM_ALL
  ARCHIVE DESTINATION lib COMPONENT ${zip_component} EXCLUDE_FROM_ALL)
install(TARGETS bmpflip RUNTIME DESTINATION bin COMPONENT ${zip_component} EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/flipmodule/windows/CorvaneBMPFlip.def
  DESTINATION lib COMPONENT ${zip_component} EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/flipmodule/include/CorvaneBMPFlip.h
  DESTINATION include COMPONENT ${zip_component} EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT ${zip_component} EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt
  COMPONENT ${zip_component} EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME CorvaneBMPFlip)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "CorvaneBMPFlip developers")
set(CPACK_PACKAGE_FILE_NAME CorvaneBMPFlip-${PROJECT_VERSION}-win64)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${zip_component})
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
