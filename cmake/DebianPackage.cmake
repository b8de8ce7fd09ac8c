# The Debian packages (three, and python3-corvanebmpflip with CORVANE_PYTHON_MODULE), made by one
# `cpack -G DEB` in a build folder configured with
#   -DCMAKE_INSTALL_PREFIX=/usr -DCORVANE_DEBIAN_PACKAGES=ON
# (GNUInstallDirs then puts the libraries in the multiarch folder, lib/<triplet>). Each component of
# the install is one package; each package carries its copyright and changelog under
# /usr/share/doc/<package>, and compressed files are made with gzip -9n (no name, no time stamp).
#
# Two builds of one commit give the same bytes, in whatever folder they are made: the objects hold
# no build or source path (the top-level file maps them away), and cpack takes every time stamp from
# SOURCE_DATE_EPOCH, which the cpack-time options file sets from the commit (DebianCPackOptions).
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "CORVANE_DEBIAN_PACKAGES needs -DCMAKE_INSTALL_PREFIX=/usr, not ${CMAKE_INSTALL_PREFIX}")
endif()
find_program(CORVANE_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
execute_process(COMMAND ${CORVANE_DPKG_ARCHITECTURE} -qDEB_HOST_MULTIARCH
  OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT CMAKE_INSTALL_LIBDIR STREQUAL "lib/${multiarch}")
  message(FATAL_ERROR "The Debian packages need the libraries in lib/${multiarch}, not ${CMAKE_INSTALL_LIBDIR}: "
    "configure a new build folder with -DCMAKE_INSTALL_PREFIX=/usr from the start")
endif()

get_target_property(soversion CorvaneBMPFlip SOVERSION)
set(runtime_package libcorvanebmpflip${soversion})
set(development_package libcorvanebmpflip-dev)
set(tool_package bmpflip)
set(python_package python3-corvanebmpflip)
set(corvane_components runtime development tool)
if(CORVANE_PYTHON_MODULE)
  list(APPEND corvane_components python)
endif()

find_program(CORVANE_GZIP gzip REQUIRED)
set(compressed_files)
function(corvane_gzip source compressed)
  add_custom_command(OUTPUT ${compressed}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${CORVANE_GZIP} ${source} ${compressed}
    DEPENDS ${source}
    VERBATIM)
  set(compressed_files ${compressed_files} ${compressed} PARENT_SCOPE)
endfunction()

set(debian_folder ${CMAKE_CURRENT_SOURCE_DIR}/debian)
set(made ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(${debian_folder}/changelog.in ${made}/changelog @ONLY)
configure_file(${debian_folder}/symbols.in ${made}/symbols @ONLY)
corvane_gzip(${made}/changelog ${made}/changelog.gz)
corvane_gzip(${PROJECT_SOURCE_DIR}/docs/bmpflip.1 ${made}/bmpflip.1.gz)
corvane_gzip(${PROJECT_SOURCE_DIR}/README.md ${made}/README.md.gz)
add_custom_target(debian_compressed_files ALL DEPENDS ${compressed_files})

install(FILES ${made}/bmpflip.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
foreach(component IN LISTS corvane_components)
  install(FILES ${debian_folder}/copyright ${made}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${${component}_package}
    COMPONENT ${component})
endforeach()
install(FILES ${made}/README.md.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${development_package} COMPONENT development)

# Stripped as Debian's own tools strip, after the install's plain strip: no compiler notes (.comment,
# .note) in the library and the program, no debugging sections in the static library, whose archive
# keeps no time stamps or owners.
function(corvane_strip component file)
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" ${ARGN} \"\$ENV{DESTDIR}${file}\" COMMAND_ERROR_IS_FATAL ANY)"
    COMPONENT ${component})
endfunction()
set(compiler_notes --remove-section=.comment --remove-section=.note)
corvane_strip(runtime ${CMAKE_INSTALL_FULL_LIBDIR}/$<TARGET_FILE_NAME:CorvaneBMPFlip> ${compiler_notes} --strip-unneeded)
corvane_strip(tool ${CMAKE_INSTALL_FULL_BINDIR}/$<TARGET_FILE_NAME:bmpflip> ${compiler_notes})
corvane_strip(development ${CMAKE_INSTALL_FULL_LIBDIR}/$<TARGET_FILE_NAME:bmpimage>
  ${compiler_notes} --strip-debug --enable-deterministic-archives)
if(CORVANE_PYTHON_MODULE)
  corvane_strip(python ${CMAKE_INSTALL_PREFIX}/${CORVANE_PYTHON_PACKAGE_DIR}/$<TARGET_FILE_NAME:corvanebmpflip_native>
    ${compiler_notes} --strip-unneeded)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${corvane_components})
set(CPACK_PACKAGE_NAME corvanebmpflip)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "CorvaneBMPFlip developers")
set(CPACK_PACKAGE_CONTACT "CorvaneBMPFlip developers <maintainers@users.noreply.c-seed-2fee50eb.example>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE corvanebmpflip)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

# The time stamp of the files when the commit's cannot be read (no git, or no repository): the date
# of the changelog's entry.
file(STRINGS ${debian_folder}/changelog.in changelog_dates REGEX "^ -- .*>  ")
list(GET changelog_dates 0 changelog_date)
string(REGEX REPLACE "^.*>  " "" changelog_date "${changelog_date}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s
  OUTPUT_VARIABLE CORVANE_CHANGELOG_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${debian_folder}/DebianCPackOptions.cmake.in ${made}/DebianCPackOptions.cmake.in @ONLY)
file(GENERATE OUTPUT ${made}/DebianCPackOptions.cmake INPUT ${made}/DebianCPackOptions.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${made}/DebianCPackOptions.cmake)

# The library's symbols and shlibs files tell dpkg-shlibdeps, for programs built against it, which
# package and version they need; its trigger has ldconfig run once it is installed. The packages' own
# dependencies on libc and libstdc++ come from dpkg-shlibdeps; the development package also names the
# library package at the very same version. The tool holds the image library itself and loads no
# library of ours: its dpkg-shlibdeps run leaves the library package out (DebianCPackOptions), so a
# machine where that package is installed gives the tool no dependency on it either.
#
# cpack writes ldconfig calls into postinst and postrm of a package with a library in /usr/lib
# unless the package brings scripts of those names: the two names below stand for scripts the
# package does not have (cpack leaves out control files that do not exist), so the trigger alone
# runs ldconfig.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${made}/symbols ${debian_folder}/triggers
  ${made}/no-scripts/postinst ${made}/no-scripts/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_TOOL_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${runtime_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# cpack has no setting of its own for Multi-Arch: the field follows Source on a line of its own.
set(multi_arch_same "corvanebmpflip\nMulti-Arch: same")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SOURCE ${multi_arch_same})
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "library to mirror BMP files
The shared library exports one C function, BMPFlip, which reads a BMP
file, mirrors it top-to-bottom or left-to-right and writes it at the
depth it was read. Paths are UTF-16.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${development_package})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SOURCE ${multi_arch_same})
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "library to mirror BMP files - development files
The header and link for the C function BMPFlip, the static C++20 BMP
image library (load, save, pixel access, rescaling) with its headers,
a CMake package and a pkg-config file.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${tool_package})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION graphics)
# bash loads the completion from share/bash-completion/completions through the bash-completion
# package alone: without it the completion that comes with the tool is never read.
set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_TOOL_DESCRIPTION "mirror BMP files top-to-bottom or left-to-right
The bmpflip command turns BMP pictures upside down or mirrors them left
to right, keeping every other byte of the file, and shows what a BMP
file holds. Bash completion is included (read through bash-completion).")

# The Python module holds the image library itself, as the tool does, and is built for the one
# Python version it was compiled against.
if(CORVANE_PYTHON_MODULE)
  set(python_version ${CORVANE_PYTHON_VERSION_MAJOR}.${CORVANE_PYTHON_VERSION_MINOR})
  math(EXPR python_next_minor "${CORVANE_PYTHON_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${python_package})
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${python_version}~), python3 (<< ${CORVANE_PYTHON_VERSION_MAJOR}.${python_next_minor})")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "mirror BMP files top-to-bottom or left-to-right - Python 3 module
The corvanebmpflip module flips BMP files exactly (every byte but the
order of the pixels kept) or re-saved, from paths or from bytes in
memory, reads their headers, and raises exceptions that carry the
reason. The GIL is released while a file is flipped.")
endif()

include(CPack)
