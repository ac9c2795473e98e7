# Install rules and packaging.
#
# `cmake --install` puts the program where a desktop finds it: the binary, a
# menu entry, the icon in the hicolor theme and the man page. Every destination
# is relative to the install prefix, so `--prefix` and DESTDIR both work.
# `cpack -G DEB` turns the same rules into a Debian package.

include(GNUInstallDirs)

# Installing and packaging need the program only, so cpack (and `make install`
# inside a build folder) does not build the whole tree, tests included, first.
# The top-level Makefile builds the program before it installs or packages.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(TOLVANE_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

install(TARGETS tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${TOLVANE_DATA_DIR}/tolvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# tolvane.png is tolvane.svg rendered once at 48x48 and committed, so that
# building needs no SVG renderer:
#   rsvg-convert -w 48 -h 48 -o data/tolvane.png data/tolvane.svg
install(FILES ${TOLVANE_DATA_DIR}/tolvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TOLVANE_DATA_DIR}/tolvane.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)

# The man page carries the project version in its title line.
configure_file(${TOLVANE_DATA_DIR}/tolvane.1.in ${PROJECT_BINARY_DIR}/tolvane.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tolvane.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian package. Depends is worked out by dpkg-shlibdeps from the libraries
# the binary links (the GTK+ 2 runtime among them); binutils is added by hand
# because readelf is run as a program, not linked.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "turn a shared library into a PureBasic include file")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tolvane lists the functions that a shared object defines, lets the user\n\
pick them and type their parameters and return types, and writes a PureBasic\n\
include file that opens the library at run time and binds every chosen\n\
function with a Prototype and GetFunction. It needs readelf from binutils.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tolvane developers")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "binutils")
set(CPACK_STRIP_FILES ON)
# Without dpkg-shlibdeps CPack would quietly build a package that depends on
# binutils alone; stop instead.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectOptions.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} [[
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(TOLVANE_SHLIBDEPS dpkg-shlibdeps)
  if(NOT TOLVANE_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps (Debian package dpkg-dev) is needed to work out the package's Depends.")
  endif()
endif()
]])
include(CPack)
