# `cpack -G DEB` in the build folder packs what `cmake --install` installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvanebmpflip)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "CorvaneBMPFlip developers")
set(CPACK_PACKAGE_CONTACT "CorvaneBMPFlip developers <maintainers@users.noreply.c-seed-2fee50eb.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mirror BMP files top-to-bottom or left-to-right")
set(CPACK_PACKAGE_DESCRIPTION
  "A shared library exporting the C function BMPFlip, the bmpflip command-line tool, and the static C++ BMP image library behind them, with headers, a CMake package and a pkg-config file.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# bmpflip needs the package's own shared library; dpkg-shlibdeps looks for it in the package.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
include(CPack)
