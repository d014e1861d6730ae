# Lays out the Octave package and packs it (cmake -P, called by the
# octave_package target with SOURCE_DIR, BINARY_DIR, VERSION, OUTPUT,
# SOURCES (relative to SOURCE_DIR) and INST_FILES).
string(REPLACE "|" ";" SOURCES "${SOURCES}")
string(REPLACE "|" ";" INST_FILES "${INST_FILES}")
set(stage ${BINARY_DIR}/octave_package/stage)
set(top sorvane-${VERSION})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/${top}/inst ${stage}/${top}/src)
file(COPY ${BINARY_DIR}/octave_package/DESCRIPTION ${SOURCE_DIR}/octave/INDEX DESTINATION ${stage}/${top})
configure_file(${SOURCE_DIR}/LICENSE ${stage}/${top}/COPYING COPYONLY)
file(COPY ${INST_FILES} DESTINATION ${stage}/${top}/inst)
file(COPY ${SOURCE_DIR}/octave/Makefile DESTINATION ${stage}/${top}/src)
foreach(source ${SOURCES})
    get_filename_component(dir ${source} DIRECTORY)
    file(COPY ${SOURCE_DIR}/${source} DESTINATION ${stage}/${top}/src/${dir})
endforeach()
get_filename_component(out_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUTPUT} ${top}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not pack ${OUTPUT}")
endif()
