# Run by cpack once the install rules have filled its staging folder, before the package is
# made: a Debian game keeps its programs in /usr/games, and its menu entry names the icon
# by its theme name (the icon theme finds it in /usr/share/icons/hicolor) and starts the
# launcher from there. Other installs keep bin/ and the entry's full paths.
file(GLOB_RECURSE laia_entries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/share/applications/laia.desktop"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/applications/laia.desktop")
if(NOT laia_entries)
  message(FATAL_ERROR "no desktop entry under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(entry ${laia_entries})
  get_filename_component(usr "${entry}/../../.." ABSOLUTE)
  file(MAKE_DIRECTORY "${usr}/games")
  foreach(program laia laia-run)
    if(NOT EXISTS "${usr}/bin/${program}")
      message(FATAL_ERROR "no ${usr}/bin/${program} to move to /usr/games")
    endif()
    file(RENAME "${usr}/bin/${program}" "${usr}/games/${program}")
  endforeach()
  file(GLOB left "${usr}/bin/*")
  if(NOT left)
    file(REMOVE_RECURSE "${usr}/bin")
  endif()
  file(READ "${entry}" text)
  string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=/usr/games/laia" text "${text}")
  string(REGEX REPLACE "\nIcon=[^\n]*" "\nIcon=laia" text "${text}")
  file(WRITE "${entry}" "${text}")
endforeach()
