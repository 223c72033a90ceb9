# Installing the game: `cmake --install <build> --prefix P` gives
#   P/bin/laia                       launcher: goes to the pictures, starts the game
#   P/libexec/laia/laia              the game itself
#   P/share/laia/pictures/           the pictures (made by the target `pictures`)
#   P/share/applications/laia.desktop, P/share/icons/hicolor/NxN/apps/laia.png for N = 16,
#   32, 48, 64, 128, 256 and P/share/icons/hicolor/scalable/apps/laia.svg (made by the
#   target `icon` from icon.cpp)
install(TARGETS laia RUNTIME DESTINATION libexec/laia)
install(PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/launcher.sh DESTINATION bin RENAME laia)
install(DIRECTORY ${CMAKE_BINARY_DIR}/pictures/ DESTINATION share/laia/pictures
        FILES_MATCHING PATTERN "*.gif")

# The menu entry and its icons, for the desktops that read freedesktop.org entries (not
# macOS, whose applications are bundles).
if(UNIX AND NOT APPLE)
install(FILES ${CMAKE_BINARY_DIR}/icons/laia.svg DESTINATION share/icons/hicolor/scalable/apps
        OPTIONAL)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_BINARY_DIR}/icons/laia-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME laia.png OPTIONAL)
endforeach()

# The desktop entry names the launcher and the icon by their installed paths, which are
# known only when installing (--prefix may differ from the configured prefix).
install(CODE [[
  set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(MAKE_DIRECTORY "${prefix}/share/applications")
  file(WRITE "${prefix}/share/applications/laia.desktop"
"[Desktop Entry]
Type=Application
Name=Laia and Tanky
Comment=A small adventure game of trades and turn-based battles
Exec=\"${CMAKE_INSTALL_PREFIX}/bin/laia\"
Icon=${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/128x128/apps/laia.png
Terminal=false
StartupWMClass=laia
Categories=Game;AdventureGame;
")
  message(STATUS "Installing: ${prefix}/share/applications/laia.desktop")
]])
endif()

# The pictures are data beside the program: building the game builds them too, once the
# tool that draws them is part of the build.
function(laia_sdl_needs_pictures)
  if(TARGET pictures)
    add_dependencies(laia pictures)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL laia_sdl_needs_pictures)
