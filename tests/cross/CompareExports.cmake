# Runs this build's exporter and another build's (say, one with the other Qt) over the
# bundled samples and demands the same files with the same bytes.
#   cmake -DTHIS=<kestrova-export> -DOTHER=<kestrova-export> -DSAMPLES=<examples folder>
#         -DWORK=<scratch folder> -P CompareExports.cmake
foreach(var THIS OTHER SAMPLES WORK)
    if(NOT ${var})
        message(FATAL_ERROR "CompareExports: ${var} is not set")
    endif()
endforeach()
if(NOT EXISTS "${OTHER}")
    message(FATAL_ERROR "CompareExports: the other build has no exporter at ${OTHER}")
endif()

# Every band's GPX and the KML, from the session log (with limits that spread it over the
# ranges) and from the memory dump.
# A run is its name and its arguments, each after a '|'.
set(runs
    "session|${SAMPLES}/survey-session.txt|--gpx|session.gpx|--kml|session.kml|--limits|2,1,1,1"
    "dump|--dump|${SAMPLES}/survey-memory.bin|--gpx|dump.gpx|--kml|dump.kml")

file(REMOVE_RECURSE "${WORK}")
foreach(side THIS OTHER)
    file(MAKE_DIRECTORY "${WORK}/${side}")
    foreach(run ${runs})
        string(REPLACE "|" ";" parts "${run}")
        list(POP_FRONT parts name)
        execute_process(COMMAND "${${side}}" ${parts}
                        WORKING_DIRECTORY "${WORK}/${side}"
                        RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "CompareExports: ${${side}} (${name}) ended with ${result}")
        endif()
    endforeach()
endforeach()

file(GLOB these RELATIVE "${WORK}/THIS" "${WORK}/THIS/*")
file(GLOB others RELATIVE "${WORK}/OTHER" "${WORK}/OTHER/*")
list(SORT these)
list(SORT others)
if(NOT these STREQUAL others)
    message(FATAL_ERROR "CompareExports: different files:\n  this:  ${these}\n  other: ${others}")
endif()
list(LENGTH these count)
if(count LESS 10) # 4 GPX and a KML from each sample
    message(FATAL_ERROR "CompareExports: only ${count} files written: ${these}")
endif()
foreach(f ${these})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/THIS/${f}" "${WORK}/OTHER/${f}"
                    RESULT_VARIABLE differ)
    if(differ)
        message(FATAL_ERROR "CompareExports: ${f} differs between the builds")
    endif()
endforeach()
message(STATUS "CompareExports: ${count} files, byte for byte the same")
