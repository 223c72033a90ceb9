# The Debian package: `cpack -G DEB` in the build folder makes laia_<version>_amd64.deb from
# the install rules (the launcher, the program, the pictures, the desktop entry and icons).
# Its dependencies are read off the program by dpkg-shlibdeps, so they name SDL2's runtime
# library and the C++ runtime, never a development package.
# The fonts built into the game travel with their licence.
install(FILES ${PROJECT_SOURCE_DIR}/src/machine/fonts/LICENSE-OFL.txt DESTINATION share/doc/laia
        RENAME fonts-LICENSE-OFL.txt)

set(CPACK_PACKAGE_NAME laia)
set(CPACK_PACKAGE_VENDOR "Laia and Tanky developers")
set(CPACK_PACKAGE_CONTACT "Laia and Tanky developers <laia@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small adventure game: trade your way across the map, battle on")
set(CPACK_PACKAGE_DESCRIPTION
    "Guide Laia and Tanky across a one-screen world map, talk to the people you meet, trade, fight turn-based battles and reach the finale.")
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
set(CPACK_GENERATOR DEB)
include(CPack)
