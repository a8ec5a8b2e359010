# Installing the game and packaging it for Debian.
#
# cmake --install lays out one program folder, <prefix>/lib/korvane, holding both programs and
# the data they read beside them (stage/, oto/, ranking.cfg), and puts relative symbolic links
# to the two programs in <prefix>/bin. A program finds its folder through /proc/self/exe, which
# names the real file behind the link, so the launchers work from any working directory and
# the whole prefix can be moved. Nothing is written under the prefix when the game runs.
#
# cpack -G DEB turns the same layout, under /usr, into korvane_<version>_<arch>.deb.

# The reverse-DNS name of the desktop entry, the icons and the AppStream metainfo in dist/.
set(KORVANE_APP_ID "io.github.korvane.korvane")
set(KORVANE_MAINTAINER "Korvane developers <korvane@users.noreply.github.com>" CACHE STRING
    "Maintainer named in the Debian package")
set(KORVANE_HOMEPAGE "https://github.com/korvane/korvane" CACHE STRING
    "Home page named in the Debian package")

set(korvane_program_dir "lib/korvane")
set(korvane_doc_dir "share/doc/korvane")

# Folders get the usual 0755 whatever the umask of whoever installs or packages.
set(korvane_dir_permissions
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${korvane_dir_permissions})

# ---- the program folder ----
install(TARGETS korvane korvane-sim RUNTIME DESTINATION "${korvane_program_dir}")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/stage/" DESTINATION "${korvane_program_dir}/stage"
        FILES_MATCHING PATTERN "*.stg")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/teach/" DESTINATION "${korvane_program_dir}/teach"
        FILES_MATCHING PATTERN "*.txt")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/oto/" DESTINATION "${korvane_program_dir}/oto"
        FILES_MATCHING PATTERN "*.wav")
install(FILES "${CMAKE_SOURCE_DIR}/ranking.cfg" DESTINATION "${korvane_program_dir}")

# ---- the launchers: bin/NAME -> ../lib/korvane/NAME ----
# Debian keeps the commands of games in /usr/games: the package takes the same links from
# there instead (component deb-launchers, which a plain install leaves out).
set(korvane_launchers "${CMAKE_BINARY_DIR}/launchers")
file(MAKE_DIRECTORY "${korvane_launchers}")
foreach(program korvane korvane-sim)
  file(CREATE_LINK "../${korvane_program_dir}/${program}" "${korvane_launchers}/${program}" SYMBOLIC)
  install(PROGRAMS "${korvane_launchers}/${program}" DESTINATION bin COMPONENT launchers)
  install(PROGRAMS "${korvane_launchers}/${program}" DESTINATION games COMPONENT deb-launchers
          EXCLUDE_FROM_ALL)
endforeach()

# ---- the desktop: menu entry, icons, AppStream metainfo and its screenshots ----
install(FILES "${CMAKE_SOURCE_DIR}/dist/${KORVANE_APP_ID}.desktop" DESTINATION share/applications)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/dist/icons/" DESTINATION share/icons)
install(FILES "${CMAKE_SOURCE_DIR}/dist/${KORVANE_APP_ID}.metainfo.xml" DESTINATION share/metainfo)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/dist/screenshots/" DESTINATION share/korvane/screenshots
        FILES_MATCHING PATTERN "*.png")

# ---- manual pages, licence and change log (compressed the Debian way: gzip -9n) ----
find_program(KORVANE_GZIP gzip REQUIRED)
set(korvane_gz_dir "${CMAKE_BINARY_DIR}/dist")
file(MAKE_DIRECTORY "${korvane_gz_dir}")
foreach(doc korvane.6 korvane-sim.6 changelog)
  execute_process(COMMAND "${KORVANE_GZIP}" -9n -c "${CMAKE_SOURCE_DIR}/dist/${doc}"
                  OUTPUT_FILE "${korvane_gz_dir}/${doc}.gz" COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/dist/${doc}")
endforeach()
install(FILES "${korvane_gz_dir}/korvane.6.gz" "${korvane_gz_dir}/korvane-sim.6.gz"
        DESTINATION share/man/man6)
install(FILES "${korvane_gz_dir}/changelog.gz" "${CMAKE_SOURCE_DIR}/dist/copyright"
        DESTINATION "${korvane_doc_dir}")

# ---- the Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puzzle game: steer a lightning bolt through blocks and orbs")
# CPack puts the summary above this as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A 9 by 9 board is framed by 36 light bulbs, one of them lit. Drag colour
blocks and elbows through empty cells, turn orbs to the colour you need and
strike the lit bulb: the bolt turns in the elbows it enters and bursts every
orb it crosses together with the neighbouring blocks of the orb's colour.
.
Two ways to play: an endless game against blocks that keep appearing, and
thirty stages to clear within a given number of strikes. Played with the
mouse; the help texts are in Japanese.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KORVANE_HOMEPAGE}")
# The libraries come from dpkg-shlibdeps; the font is found at run time through fontconfig,
# and SDL2_mixer is loaded by name with the first sound, so neither shows to dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, libsdl2-mixer-2.0-0 (>= 2.0.2)")
# The ranking page opens in the browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${korvane_dir_permissions})
set(CPACK_STRIP_FILES ON)
# One package of everything but the plain launchers.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified deb-launchers)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/package")
include(CPack)

# ---- tests: the install tree, and the desktop entry and metainfo against their validators ----
add_test(NAME install COMMAND "${CMAKE_SOURCE_DIR}/tests/install.sh" "${CMAKE_BINARY_DIR}"
                              "${CMAKE_SOURCE_DIR}")
add_test(NAME dist_metadata COMMAND "${CMAKE_SOURCE_DIR}/tests/dist_metadata.sh" "${CMAKE_SOURCE_DIR}")
