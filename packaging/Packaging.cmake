# The Debian package: `cpack -G DEB` in a built tree makes kestrova_<version>_amd64.deb with
# the program, the exporter and their manual pages, the simulated instrument (its pseudo-
# terminal server and the driver library --simulate loads from beside the program), the
# release data file, the desktop entry and the icon. packaging/check-package.sh installs,
# runs and removes it.

if(NOT UNIX OR APPLE)
    return()
endif()

# The manual pages of the program and the exporter, gzip'd as Debian's policy wants (no
# name or time stamp in the header, so the package is the same from one build to the
# next). Each is built with its program, so a tree built for the package always has it;
# the program's only where the windows are built.
find_program(KESTROVA_GZIP gzip REQUIRED)
foreach(program kestrova kestrova-export)
    if(NOT TARGET ${program})
        continue()
    endif()
    set(man_source ${CMAKE_CURRENT_BINARY_DIR}/packaging/${program}.1)
    set(man_page ${man_source}.gz)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${program}.1 ${man_source} @ONLY)
    add_custom_command(
        OUTPUT ${man_page}
        COMMAND ${KESTROVA_GZIP} -9 -n -f -k ${man_source}
        DEPENDS ${man_source}
        COMMENT "Compressing the ${program} manual page"
        VERBATIM)
    add_custom_target(${program}-man ALL DEPENDS ${man_page})
    add_dependencies(${program} ${program}-man)
    install(FILES ${man_page} DESTINATION share/man/man1)
endforeach()

set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VENDOR "Kestrova developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "drive-by survey of radio-frequency fields with the ZMR-Q470-00 field monitor")
set(CPACK_PACKAGE_CONTACT "Kestrova developers <developers@kestrova.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # kestrova_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description under the summary; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrova connects to the ZMR-Q470-00 field monitor over its USB-serial converter, \
shows the field values live while the car drives, warns with a sound when a value \
reaches its alarm limit or the car is too fast for the sample distance, and keeps a \
session log. Afterwards it turns the instrument's memory or a session log into GPX \
tracks, a colour-coded KML map, GeoJSON, CSV and an HTML report; kestrova-export does \
the same from the command line.

A simulated instrument is included: kestrova --simulate, or q470-sim on a \
pseudo-terminal.")

# The libraries come from the binaries (dpkg-shlibdeps, in dpkg-dev); what the binaries do
# not name is added by hand: the metric-compatible fonts the forms' Arial resolves to,
# Qt's own translations of its standard dialogs, Qt SQL's SQLite driver that offline
# MBTiles maps are read through (a plugin, loaded at run time) and, for Qt 5, the audio
# back ends the alarm tone plays through (without them the alarm is silent).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(DEFINED KESTROVA_QT AND KESTROVA_QT EQUAL 6)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "fonts-liberation2, qt6-translations-l10n, libqt6sql6-sqlite")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "fonts-liberation2, qttranslations5-l10n, libqt5multimedia5-plugins, libqt5sql5-sqlite")
endif()

include(CPack)
