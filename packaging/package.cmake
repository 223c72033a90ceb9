# The Debian package: `cpack -G DEB` in the build folder makes laia_<version>_amd64.deb from
# the install rules (the launcher, the programs, the pictures, the desktop entry and icons,
# the manual page, the copyright file and the changelog). Its dependencies are read off the
# programs by dpkg-shlibdeps, so they name SDL2's runtime library and the C++ runtime, never
# a development package. packaging/debian_layout.cmake moves the programs to /usr/games and
# names the icon by its theme name before the package is made; tests/package checks the
# result with lintian.

# Who answers for the package. The project has no address of its own yet, so the default
# is one under the reserved top-level domain .invalid, which no mail can reach; a release
# sets -DLAIA_PACKAGE_MAINTAINER="Name <address>".
set(LAIA_PACKAGE_MAINTAINER "Laia and Tanky developers <laia@unreleased.invalid>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")

# The fonts built into the game travel with their licence.
install(FILES ${PROJECT_SOURCE_DIR}/src/machine/fonts/LICENSE-OFL.txt DESTINATION share/doc/laia
        RENAME fonts-LICENSE-OFL.txt)

# The copyright file in Debian's machine-readable form, with the fonts' licence text indented
# as a licence paragraph wants it (an empty line written as " .").
set(laia_ofl_file ${PROJECT_SOURCE_DIR}/src/machine/fonts/LICENSE-OFL.txt)
file(READ ${laia_ofl_file} laia_ofl)
string(FIND "${laia_ofl}" "SIL OPEN FONT LICENSE Version 1.1" laia_ofl_start)
string(SUBSTRING "${laia_ofl}" ${laia_ofl_start} -1 laia_ofl)
string(REGEX REPLACE "[ \t\r\n]+$" "" laia_ofl "${laia_ofl}")
string(REGEX REPLACE "[ \t]+\n" "\n" laia_ofl "${laia_ofl}")
string(REPLACE "\n" "\n " LAIA_OFL_TEXT " ${laia_ofl}")
foreach(pass 1 2)  # two passes: one leaves every other line of a run of empty ones
  string(REPLACE "\n \n" "\n .\n" LAIA_OFL_TEXT "${LAIA_OFL_TEXT}")
endforeach()
set(laia_package_docs ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${laia_package_docs}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${laia_package_docs}/changelog @ONLY)
install(FILES ${laia_package_docs}/copyright DESTINATION share/doc/laia)

# The changelog and the manual page, compressed as Debian wants them: gzip at its best
# compression, without the file's name and time, so every build gives the same bytes.
# laia-run's manual page is the same page, under its name.
find_program(LAIA_GZIP gzip)
if(LAIA_GZIP AND UNIX AND NOT APPLE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_CURRENT_LIST_DIR}/laia.6 ${laia_ofl_file})
  execute_process(COMMAND ${LAIA_GZIP} -9nc INPUT_FILE ${laia_package_docs}/changelog
                  OUTPUT_FILE ${laia_package_docs}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${LAIA_GZIP} -9nc INPUT_FILE ${CMAKE_CURRENT_LIST_DIR}/laia.6
                  OUTPUT_FILE ${laia_package_docs}/laia.6.gz COMMAND_ERROR_IS_FATAL ANY)
  file(CREATE_LINK laia.6.gz ${laia_package_docs}/laia-run.6.gz SYMBOLIC)
  install(FILES ${laia_package_docs}/changelog.gz DESTINATION share/doc/laia)
  install(FILES ${laia_package_docs}/laia.6.gz ${laia_package_docs}/laia-run.6.gz
          DESTINATION share/man/man6)
endif()

set(CPACK_PACKAGE_NAME laia)
set(CPACK_PACKAGE_VENDOR "Laia and Tanky developers")
set(CPACK_PACKAGE_CONTACT "${LAIA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small adventure game of trades and turn-based battles")
# Below the summary, lines short enough for a terminal (lintian wants at most 80).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Guide Laia and Tanky across a one-screen world map drawn in coloured glyphs,
talk to the people you meet, trade a mirror, a lamp, a fishing rod, a big
fish and a diamond, fight turn-based battles and reach the finale. A faithful
port of a small DOS-era game, with a headless runner (laia-run) that replays
a recorded game screen for screen, for bug reports.")
set(CPACK_PACKAGE_FILE_NAME laia)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The desktop entry is written at install time with the installed paths: install to the
# final prefix under a staging folder, not to the staging folder as the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_layout.cmake)
set(CPACK_GENERATOR DEB)
include(CPack)
