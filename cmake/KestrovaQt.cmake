# The one place that knows which Qt the program is built with. Everything else uses the
# version-neutral targets (Qt::Core, Qt::Widgets, ...) that Qt 5.15 and Qt 6 both define,
# and the two functions below for the build-time resources.
#
#   -DKESTROVA_QT=5 or 6; left empty, Qt 6 where it is installed with every module the
#   build needs, else Qt 5.

set(KESTROVA_QT "" CACHE STRING "Qt major version to build with: 5 or 6 (empty: 6 where found, else 5)")
set_property(CACHE KESTROVA_QT PROPERTY STRINGS "" 5 6)

# kestrova_find_qt(component...): finds them in the chosen Qt, choosing it first if the
# cache leaves the choice open.
macro(kestrova_find_qt)
    if(NOT KESTROVA_QT)
        # Loading Qt 6's modules to try them would leave their targets behind, the
        # versionless Qt:: ones among them, for a Qt 5 build to trip over: only Qt 6's
        # package itself is loaded (no module of it), and the modules' files looked for.
        find_package(Qt6 QUIET CONFIG COMPONENTS)
        set(kestrova_qt_chosen 6)
        foreach(component ${ARGN})
            if(NOT Qt6_DIR OR NOT EXISTS "${Qt6_DIR}/../Qt6${component}/Qt6${component}Config.cmake")
                set(kestrova_qt_chosen 5)
            endif()
        endforeach()
        # Kept: a build folder does not change its toolkit behind its owner's back.
        set_property(CACHE KESTROVA_QT PROPERTY VALUE ${kestrova_qt_chosen})
        set(KESTROVA_QT ${kestrova_qt_chosen})
        message(STATUS "Kestrova builds with Qt ${KESTROVA_QT} (choose with -DKESTROVA_QT=5|6)")
    endif()
    if(KESTROVA_QT STREQUAL "6")
        find_package(Qt6 6.2 REQUIRED COMPONENTS ${ARGN})
    elseif(KESTROVA_QT STREQUAL "5")
        find_package(Qt5 5.15 REQUIRED COMPONENTS ${ARGN})
    else()
        message(FATAL_ERROR "KESTROVA_QT is ${KESTROVA_QT}: it must be 5 or 6")
    endif()
endmacro()

# kestrova_add_translation(out_var ts_file...): compiles the translation sources to .qm
# files in the current build folder with the chosen Qt's lrelease.
function(kestrova_add_translation out_var)
    if(KESTROVA_QT STREQUAL "6")
        qt6_add_translation(files ${ARGN})
    else()
        qt5_add_translation(files ${ARGN})
    endif()
    set(${out_var} ${files} PARENT_SCOPE)
endfunction()

# kestrova_add_resources(out_var qrc_file): the resource compiler's source for a .qrc.
function(kestrova_add_resources out_var qrc)
    if(KESTROVA_QT STREQUAL "6")
        qt6_add_resources(sources ${qrc})
    else()
        qt5_add_resources(sources ${qrc})
    endif()
    set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
