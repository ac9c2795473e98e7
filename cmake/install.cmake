# Install rules and packaging.
#
# `cmake --install` puts the program where a desktop finds it: the binary, a
# menu entry and a software-centre entry, the icons in the hicolor theme, the
# man page, the licence and the change log. Every destination is relative to
# the install prefix, so `--prefix` and DESTDIR both work. `cpack -G DEB`
# turns the same rules into a Debian package (`make deb` builds it with
# Debian's flags).

include(GNUInstallDirs)

# Installing and packaging need the program only, so cpack (and `make install`
# inside a build folder) does not build the whole tree, tests included, first.
# The top-level Makefile builds the program before it installs or packages.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(TOLVANE_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
# What every install holds; the package adds the component "debian".
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME tolvane)

install(TARGETS tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The header reader the program runs, where it looks for it: beside its own
# folder, in libexec/tolvane (not CMAKE_INSTALL_LIBEXECDIR, which may be
# moved on its own while the program looks in one place only).
set(TOLVANE_READER_DIR libexec/tolvane)
install(TARGETS tolvane_header_reader RUNTIME DESTINATION ${TOLVANE_READER_DIR})
# A stripped install (the package's) also drops the compilers' notes in
# .comment, which strip keeps by default and Debian's own stripping removes.
foreach(program ${CMAKE_INSTALL_BINDIR}/tolvane ${TOLVANE_READER_DIR}/tolvane-header-reader)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program}\"
                      RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"could not remove .comment from ${program}\")
      endif()
    endif()
  ")
endforeach()

install(FILES ${TOLVANE_DATA_DIR}/tolvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TOLVANE_DATA_DIR}/invalid.tolvane.Tolvane.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The PNGs are tolvane.svg rendered once at each size and committed, so that
# building needs no SVG renderer:
#   for n in 16 32 48 64 128 256; do
#     rsvg-convert -w $n -h $n -o data/icons/tolvane-$n.png data/tolvane.svg
#   done
install(FILES ${TOLVANE_DATA_DIR}/tolvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${TOLVANE_DATA_DIR}/icons/tolvane-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tolvane.png)
endforeach()

# The man page carries the project version in its title line. It and the
# change log are installed compressed as Debian wants them, with gzip's
# strongest setting and no time stamp inside, so that a rebuild gives the
# same bytes. Building the program makes them too, so that whatever built
# the program can install it.
configure_file(${TOLVANE_DATA_DIR}/tolvane.1.in ${PROJECT_BINARY_DIR}/tolvane.1 @ONLY)
set(TOLVANE_MAN_GZ ${PROJECT_BINARY_DIR}/tolvane.1.gz)
set(TOLVANE_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${TOLVANE_MAN_GZ}
                   COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/tolvane.1 > ${TOLVANE_MAN_GZ}
                   DEPENDS ${PROJECT_BINARY_DIR}/tolvane.1 VERBATIM)
add_custom_command(OUTPUT ${TOLVANE_CHANGELOG_GZ}
                   COMMAND gzip -9n -c ${TOLVANE_DATA_DIR}/changelog > ${TOLVANE_CHANGELOG_GZ}
                   DEPENDS ${TOLVANE_DATA_DIR}/changelog VERBATIM)
add_custom_target(tolvane_compressed_docs DEPENDS ${TOLVANE_MAN_GZ} ${TOLVANE_CHANGELOG_GZ})
add_dependencies(tolvane tolvane_compressed_docs)
install(FILES ${TOLVANE_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TOLVANE_CHANGELOG_GZ} ${TOLVANE_DATA_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Only the package carries lintian's override: it means nothing in a prefix
# of the user's. The component is left out of a plain install and named in
# the package's list below.
install(FILES ${TOLVANE_DATA_DIR}/tolvane.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tolvane
        COMPONENT debian EXCLUDE_FROM_ALL)

# Debian package. Depends is worked out by dpkg-shlibdeps from the libraries
# the programs link (the GTK+ 2 runtime, and libclang for the header reader);
# binutils is added by hand because readelf is run as a program, not linked,
# and so are clang's own headers (stddef.h and the like), which every header
# that includes the C library's needs, as they are read, not linked.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "turn a shared library into a PureBasic include file")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tolvane lists the functions that a shared object defines, lets the user\n\
pick them and type their parameters and return types, and writes a PureBasic\n\
include file that opens the library at run time and binds every chosen\n\
function with a PrototypeC and GetFunction. It needs readelf from binutils.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tolvane maintainers <maintainers@tolvane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "binutils, ${TOLVANE_CLANG_RESOURCE_PACKAGE}")
set(CPACK_STRIP_FILES ON)
# One package of everything, the lintian overrides' component included.
set(CPACK_COMPONENTS_ALL tolvane debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# Without dpkg-shlibdeps CPack would quietly build a package that depends on
# the hand-written packages alone; stop instead.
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
