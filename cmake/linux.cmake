# The Linux x86-64 build: stand-in host libraries, the MATLAB plug-ins and
# the GNU Octave plug-ins.

# --- Stand-in host libraries: libmx.so and libmex.so -------------------------
add_library(mx SHARED host/mex/stand_in/mx.cpp)
add_library(mex SHARED host/mex/stand_in/mex.cpp)
set_target_properties(mx mex PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/stand_in)
target_link_options(mx PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/host/mex/libmx.map)
set_property(TARGET mx APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/host/mex/libmx.map)

# --- The Linux plug-ins: build/sorvane.mexa64, sorvane_floor, sorvane_gmi, sorvane_rates, sorvane_mmse,
# sorvane_measured
# Only mexFunction is exported, under the version MEX. libstdc++ is linked
# in, so a host that ships an older libstdc++ still loads them. They import
# no glibc version above 2.17 and no libgcc_s version above 4.8.0, so they
# load on every x86-64 Linux with glibc 2.17 or newer:
# - libgcc is the shared libgcc_s.so.1 (every system has it, MATLAB ships
#   one): the static unwinder would import _dl_find_object (2.35) and
#   __pthread_key_create (2.34);
# - unreferenced sections are dropped, and with them random_device's
#   arc4random (2.36) and getentropy (2.25) and the file streams' fstat64
#   (2.33);
# - host/mex/linux/glibc_floor.c binds exp, log, pow and pthread_once to their
#   GLIBC_2.2.5 versions and defines __libc_single_threaded (2.32);
#   libpthread.so.0 is NEEDED, where pthread_once lived before glibc 2.34.
# The other dependencies are libmx, libmex, libm, libc and the loader. No run
# path is recorded: the host provides its own libmx and libmex.
add_library(sorvane_glibc_floor OBJECT host/mex/linux/glibc_floor.c)
target_compile_options(sorvane_glibc_floor PRIVATE -fno-builtin)

function(add_mex_plugin name source kernel_lib)
    add_library(${name}_mexa64 MODULE ${source} $<TARGET_OBJECTS:sorvane_glibc_floor>)
    target_link_libraries(${name}_mexa64 PRIVATE sorvane_gateway ${kernel_lib} sorvane_core mx mex)
    set_target_properties(${name}_mexa64 PROPERTIES
        OUTPUT_NAME ${name}
        PREFIX ""
        SUFFIX ".mexa64"
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
        SKIP_BUILD_RPATH ON
        LINK_DEPENDS ${PROJECT_SOURCE_DIR}/host/mex/plugin.map)
    target_link_options(${name}_mexa64 PRIVATE
        -static-libstdc++ -shared-libgcc -Wl,--gc-sections
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/host/mex/plugin.map
        -Wl,--as-needed
        -Wl,--push-state,--no-as-needed -l:libpthread.so.0 -Wl,--pop-state)
    # Under the sanitizers the plug-in takes their run time from the host
    # program, which alone links it.
    if(NOT SORVANE_SANITIZE)
        target_link_options(${name}_mexa64 PRIVATE -Wl,--no-undefined)
    endif()
endfunction()

add_mex_plugin(sorvane plugins/sorvane.cpp sorvane_mc)
add_mex_plugin(sorvane_floor plugins/sorvane_floor.cpp sorvane_lb)
add_mex_plugin(sorvane_seed plugins/sorvane_seed.cpp sorvane_seed_entry)
add_mex_plugin(sorvane_gmi plugins/sorvane_gmi.cpp sorvane_gmi_kernel)
add_mex_plugin(sorvane_rates plugins/sorvane_rates.cpp sorvane_rates_kernel)
add_mex_plugin(sorvane_mmse plugins/sorvane_mmse.cpp sorvane_mmse_kernel)
add_mex_plugin(sorvane_measured plugins/sorvane_measured.cpp sorvane_measured_kernel)

# --- GNU Octave plug-ins: build/octave/sorvane.mex, build/octave/sorvane_floor.mex
# The host files (plugins/, host/mex) compiled against Octave's installed
# headers, with its default separate storage of complex arrays, and linked
# with the same static kernel libraries as the .mexa64 files (no kernel file
# includes a host header, so SORVANE_HOST_OCTAVE does not change them). Octave resolves the host functions from
# its own process and shares its libstdc++ with the plug-in.
if(NOT SORVANE_NATIVE_ONLY)
    find_program(MKOCTFILE mkoctfile)
endif()
if(MKOCTFILE)
    execute_process(COMMAND ${MKOCTFILE} -p INCFLAGS OUTPUT_VARIABLE octave_incflags
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(octave_incflags UNIX_COMMAND "${octave_incflags}")
    set(OCTAVE_INCLUDE_DIRS "")
    foreach(flag ${octave_incflags})
        string(REGEX REPLACE "^-I" "" dir "${flag}")
        list(APPEND OCTAVE_INCLUDE_DIRS "${dir}")
    endforeach()

    add_library(sorvane_host_octave INTERFACE)
    target_compile_definitions(sorvane_host_octave INTERFACE SORVANE_HOST_OCTAVE)
    target_include_directories(sorvane_host_octave INTERFACE ${OCTAVE_INCLUDE_DIRS})

    # add_octave_plugin(name kernel_lib host sources...)
    function(add_octave_plugin name kernel_lib)
        add_library(${name}_octave MODULE ${ARGN})
        target_link_libraries(${name}_octave PRIVATE sorvane_host_octave ${kernel_lib} sorvane_core)
        set_target_properties(${name}_octave PROPERTIES
            OUTPUT_NAME ${name}
            PREFIX ""
            SUFFIX ".mex"
            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/octave
            LINK_DEPENDS ${PROJECT_SOURCE_DIR}/host/mex/plugin.map)
        target_link_options(${name}_octave PRIVATE
            -Wl,-Bsymbolic -Wl,--version-script=${PROJECT_SOURCE_DIR}/host/mex/plugin.map)
    endfunction()
    add_octave_plugin(sorvane sorvane_mc plugins/sorvane.cpp ${GATEWAY_SOURCES})
    add_octave_plugin(sorvane_floor sorvane_lb plugins/sorvane_floor.cpp ${GATEWAY_SOURCES})
    add_octave_plugin(sorvane_seed sorvane_core plugins/sorvane_seed.cpp host/mex/run_guarded.cpp ${SEED_SOURCES})
    add_octave_plugin(sorvane_gmi sorvane_gmi_kernel plugins/sorvane_gmi.cpp ${GATEWAY_SOURCES})
    add_octave_plugin(sorvane_rates sorvane_rates_kernel plugins/sorvane_rates.cpp ${GATEWAY_SOURCES})
    add_octave_plugin(sorvane_mmse sorvane_mmse_kernel plugins/sorvane_mmse.cpp ${GATEWAY_SOURCES})
    add_octave_plugin(sorvane_measured sorvane_measured_kernel plugins/sorvane_measured.cpp ${GATEWAY_SOURCES})
    # What scripts/main.sh builds: the seven Octave plug-ins, which with the
    # .m files of toolbox/ are all that the examples call in Octave.
    add_custom_target(octave_plugins DEPENDS sorvane_octave sorvane_floor_octave sorvane_seed_octave sorvane_gmi_octave
                                             sorvane_rates_octave sorvane_mmse_octave sorvane_measured_octave)
elseif(NOT SORVANE_NATIVE_ONLY)
    message(STATUS "mkoctfile not found: the GNU Octave plug-ins are not built")
endif()


# --- The Windows x64 plug-ins, cross-built alongside: build/win64/*.mexw64 -----
# A build of its own with the MinGW-w64 toolchain (cmake/windows.cmake), made
# with every build of this one when the cross compiler is installed; its
# tests run under Wine from this build's test list.
include(ExternalProject)
if(NOT SORVANE_NATIVE_ONLY)
    find_program(MINGW_CXX x86_64-w64-mingw32-g++)
endif()
if(MINGW_CXX)
    set(WIN64_DIR ${CMAKE_BINARY_DIR}/win64)
    ExternalProject_Add(windows_plugins
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${WIN64_DIR}
        CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)
elseif(NOT SORVANE_NATIVE_ONLY)
    message(STATUS "x86_64-w64-mingw32-g++ not found: the Windows plug-ins are not built")
endif()

# --- The same sources on other compilers and CPUs, alongside -------------------
# A 64-bit ARM build with Debian's cross compiler, whose C++ tests run under
# qemu-user, and a clang build of the x86-64 plug-ins and their tests. Each is
# a build of its own (the Linux plug-ins and the C++ tests only), made with
# every build of this one when its compiler is installed, and run from this
# build's test list.
if(NOT SORVANE_NATIVE_ONLY AND SORVANE_X86)
    find_program(AARCH64_CXX aarch64-linux-gnu-g++)
    find_program(QEMU_AARCH64 qemu-aarch64)
    if(AARCH64_CXX AND QEMU_AARCH64)
        set(AARCH64_DIR ${CMAKE_BINARY_DIR}/aarch64)
        ExternalProject_Add(aarch64_build
            SOURCE_DIR ${PROJECT_SOURCE_DIR}
            BINARY_DIR ${AARCH64_DIR}
            CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/aarch64-linux-gnu.cmake
                       -DSORVANE_NATIVE_ONLY=ON
            INSTALL_COMMAND ""
            BUILD_ALWAYS ON)
    else()
        message(STATUS "aarch64-linux-gnu-g++ or qemu-aarch64 not found: no ARM build")
    endif()
    find_program(CLANG_CXX clang++)
    find_program(CLANG_C clang)
    if(CLANG_CXX AND CLANG_C)
        set(CLANG_DIR ${CMAKE_BINARY_DIR}/clang)
        ExternalProject_Add(clang_build
            SOURCE_DIR ${PROJECT_SOURCE_DIR}
            BINARY_DIR ${CLANG_DIR}
            CMAKE_ARGS -DCMAKE_C_COMPILER=${CLANG_C} -DCMAKE_CXX_COMPILER=${CLANG_CXX}
                       -DSORVANE_NATIVE_ONLY=ON
            INSTALL_COMMAND ""
            BUILD_ALWAYS ON)
        # The plug-ins and the C++ tests under AddressSanitizer and
        # UndefinedBehaviorSanitizer, with the fuzz targets of the entry points.
        # Valgrind, which cannot run the sanitizers' shadow memory, is not
        # used there (nor in any build made alongside).
        set(SANITIZE_DIR ${CMAKE_BINARY_DIR}/sanitize)
        ExternalProject_Add(sanitize_build
            SOURCE_DIR ${PROJECT_SOURCE_DIR}
            BINARY_DIR ${SANITIZE_DIR}
            CMAKE_ARGS -DCMAKE_C_COMPILER=${CLANG_C} -DCMAKE_CXX_COMPILER=${CLANG_CXX}
                       -DSORVANE_NATIVE_ONLY=ON -DSORVANE_SANITIZE=ON
            INSTALL_COMMAND ""
            BUILD_ALWAYS ON)
    else()
        message(STATUS "clang not found: no clang build")
    endif()
endif()
