# What users install: the toolbox folder (help files of the plug-ins,
# Contents.m with the version, the helpers, the examples, README and
# LICENSE, and every plug-in built here), the release archive made from it
# by CPack, and the Octave package.

# --- The help files and Contents.m, with the version of project() -----------
set(TOOLBOX_BUILD_DIR ${CMAKE_BINARY_DIR}/toolbox)
set(TOOLBOX_HELP_FILES "")
foreach(name sorvane sorvane_floor sorvane_gmi sorvane_rates sorvane_mmse sorvane_measured sorvane_seed Contents)
    configure_file(${PROJECT_SOURCE_DIR}/toolbox/${name}.m.in ${TOOLBOX_BUILD_DIR}/${name}.m @ONLY)
    list(APPEND TOOLBOX_HELP_FILES ${TOOLBOX_BUILD_DIR}/${name}.m)
endforeach()
set(TOOLBOX_HELPERS
    ${PROJECT_SOURCE_DIR}/toolbox/qam.m
    ${PROJECT_SOURCE_DIR}/toolbox/psk.m
    ${PROJECT_SOURCE_DIR}/toolbox/candidate_vectors.m
    ${PROJECT_SOURCE_DIR}/toolbox/candidate_probs.m
    ${PROJECT_SOURCE_DIR}/toolbox/maxwell_boltzmann.m
    ${PROJECT_SOURCE_DIR}/toolbox/maxwell_boltzmann_for_entropy.m
    ${PROJECT_SOURCE_DIR}/toolbox/sorvane_se.m
    ${PROJECT_SOURCE_DIR}/toolbox/seeded_point.m
    ${PROJECT_SOURCE_DIR}/toolbox/used_dimensions.m
    ${PROJECT_SOURCE_DIR}/toolbox/sorvane_gradient.m
    ${PROJECT_SOURCE_DIR}/toolbox/sorvane_precoder.m
    ${PROJECT_SOURCE_DIR}/toolbox/waterfilling_precoder.m
    ${PROJECT_SOURCE_DIR}/toolbox/mercury_waterfilling.m
    ${PROJECT_SOURCE_DIR}/toolbox/sorvane_ergodic.m
    ${PROJECT_SOURCE_DIR}/toolbox/ergodic_summary.m
    ${PROJECT_SOURCE_DIR}/toolbox/rayleigh_channels.m
    ${PROJECT_SOURCE_DIR}/toolbox/bitwise_mi_from_llrs.m)
set(TOOLBOX_EXAMPLES
    ${PROJECT_SOURCE_DIR}/examples/mi_vs_snr.m
    ${PROJECT_SOURCE_DIR}/examples/mi_vs_snr_parallel.m
    ${PROJECT_SOURCE_DIR}/examples/mi_mc_octave.m
    ${PROJECT_SOURCE_DIR}/examples/bicm_vs_cm.m
    ${PROJECT_SOURCE_DIR}/examples/gmi_mc_octave.m
    ${PROJECT_SOURCE_DIR}/examples/mmse_mc_octave.m
    ${PROJECT_SOURCE_DIR}/examples/precoding.m
    ${PROJECT_SOURCE_DIR}/examples/ergodic.m
    ${PROJECT_SOURCE_DIR}/examples/shaping.m
    ${PROJECT_SOURCE_DIR}/examples/measured.m
    ${PROJECT_SOURCE_DIR}/examples/measured_mc_octave.m)
# The Slurm recipe: its functions, and its job scripts as programs.
set(TOOLBOX_SLURM_FILES
    ${PROJECT_SOURCE_DIR}/examples/slurm/ergodic_study.m
    ${PROJECT_SOURCE_DIR}/examples/slurm/ergodic_slice.m
    ${PROJECT_SOURCE_DIR}/examples/slurm/ergodic_merge.m)
set(TOOLBOX_SLURM_SCRIPTS
    ${PROJECT_SOURCE_DIR}/examples/slurm/ergodic_array.sh
    ${PROJECT_SOURCE_DIR}/examples/slurm/ergodic_merge.sh
    ${PROJECT_SOURCE_DIR}/examples/slurm/submit.sh)

# --- cmake --install build --prefix DIR: DIR/sorvane/ -------------------------
# Only the plug-ins, never the stand-in host libraries or test programs.
install(FILES ${TOOLBOX_HELP_FILES} ${TOOLBOX_HELPERS} DESTINATION sorvane)
install(FILES ${TOOLBOX_EXAMPLES} DESTINATION sorvane/examples)
install(FILES ${TOOLBOX_SLURM_FILES} DESTINATION sorvane/examples/slurm)
install(PROGRAMS ${TOOLBOX_SLURM_SCRIPTS} DESTINATION sorvane/examples/slurm)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION sorvane)
if(NOT WIN32)
    install(TARGETS sorvane_mexa64 sorvane_floor_mexa64 sorvane_seed_mexa64 sorvane_gmi_mexa64 sorvane_rates_mexa64
                    sorvane_mmse_mexa64 sorvane_measured_mexa64
            LIBRARY DESTINATION sorvane)
    if(MINGW_CXX)
        install(FILES ${WIN64_DIR}/sorvane.mexw64 ${WIN64_DIR}/sorvane_floor.mexw64 ${WIN64_DIR}/sorvane_seed.mexw64
                      ${WIN64_DIR}/sorvane_gmi.mexw64 ${WIN64_DIR}/sorvane_rates.mexw64 ${WIN64_DIR}/sorvane_mmse.mexw64
                      ${WIN64_DIR}/sorvane_measured.mexw64
                DESTINATION sorvane)
    endif()
else()
    install(TARGETS sorvane_mexw64 sorvane_floor_mexw64 sorvane_seed_mexw64 sorvane_gmi_mexw64 sorvane_rates_mexw64
                    sorvane_mmse_mexw64 sorvane_measured_mexw64
            LIBRARY DESTINATION sorvane RUNTIME DESTINATION sorvane)
endif()

# --- The release archive: cpack --config build/CPackConfig.cmake -G ZIP -----
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_FILE_NAME sorvane-${PROJECT_VERSION}-matlab)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/release)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VENDOR "The sorvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mutual information of MIMO channels with finite alphabets")
include(CPack)

# --- The Octave package: build/release/sorvane-VERSION.tar.gz -----------------
# pkg's layout: DESCRIPTION, INDEX, COPYING, inst/ (help files and helpers),
# src/ (the sources and a Makefile that builds each plug-in with mkoctfile).
set(OCTAVE_PACKAGE ${CMAKE_BINARY_DIR}/release/sorvane-${PROJECT_VERSION}.tar.gz)
string(TIMESTAMP SORVANE_PACKAGE_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/octave/DESCRIPTION.in ${CMAKE_BINARY_DIR}/octave_package/DESCRIPTION @ONLY)
file(GLOB_RECURSE OCTAVE_PACKAGE_SOURCES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/core/*.h ${PROJECT_SOURCE_DIR}/core/*.cpp
     ${PROJECT_SOURCE_DIR}/noise/*.h ${PROJECT_SOURCE_DIR}/noise/*.cpp
     ${PROJECT_SOURCE_DIR}/simd/*.h ${PROJECT_SOURCE_DIR}/simd/*.cpp
     ${PROJECT_SOURCE_DIR}/kernels/*.h ${PROJECT_SOURCE_DIR}/kernels/*.cpp
     ${PROJECT_SOURCE_DIR}/plugins/*.cpp)
file(GLOB OCTAVE_PACKAGE_HOST_SOURCES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/host/mex/*.h ${PROJECT_SOURCE_DIR}/host/mex/*.cpp)
list(APPEND OCTAVE_PACKAGE_SOURCES ${OCTAVE_PACKAGE_HOST_SOURCES})
# Lists cross the command line joined by "|".
string(REPLACE ";" "|" package_sources "${OCTAVE_PACKAGE_SOURCES}")
string(REPLACE ";" "|" package_inst "${TOOLBOX_HELP_FILES};${TOOLBOX_HELPERS}")
add_custom_command(OUTPUT ${OCTAVE_PACKAGE}
    COMMAND ${CMAKE_COMMAND}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${CMAKE_BINARY_DIR}
            -DVERSION=${PROJECT_VERSION} -DOUTPUT=${OCTAVE_PACKAGE}
            "-DSOURCES=${package_sources}" "-DINST_FILES=${package_inst}"
            -P ${PROJECT_SOURCE_DIR}/cmake/make_octave_package.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make_octave_package.cmake ${PROJECT_SOURCE_DIR}/octave/INDEX
            ${PROJECT_SOURCE_DIR}/octave/Makefile ${CMAKE_BINARY_DIR}/octave_package/DESCRIPTION
            ${TOOLBOX_HELP_FILES} ${TOOLBOX_HELPERS} ${OCTAVE_PACKAGE_SOURCES}
            ${PROJECT_SOURCE_DIR}/LICENSE
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Octave package sorvane-${PROJECT_VERSION}.tar.gz"
    VERBATIM)
add_custom_target(octave_package ALL DEPENDS ${OCTAVE_PACKAGE})
