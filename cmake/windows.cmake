# The Windows x64 build, cross-compiled with MinGW-w64 (cmake/mingw-w64.cmake):
# the stand-in host DLLs and the plug-ins sorvane.mexw64, sorvane_floor.mexw64,
# sorvane_seed.mexw64, sorvane_gmi.mexw64, sorvane_rates.mexw64,
# sorvane_mmse.mexw64 and sorvane_measured.mexw64 (build/win64/ when made from the Linux build), all in
# the build folder, where Windows looks for a program's DLLs first.

# --- Stand-in host DLLs: libmx.dll and libmex.dll, from the same sources ------
add_library(mx SHARED host/mex/stand_in/mx.cpp)
add_library(mex SHARED host/mex/stand_in/mex.cpp)
set_target_properties(mx mex PROPERTIES
    PREFIX "lib"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Every name of the stand-in sources is exported; none of the runtime
# libraries linked into them.
set(runtime_libs libstdc++.a:libgcc.a:libgcc_eh.a:libwinpthread.a:libmingwex.a)
target_link_options(mx PRIVATE -static -Wl,--export-all-symbols -Wl,--exclude-libs,${runtime_libs})
target_link_options(mex PRIVATE -static -Wl,--export-all-symbols -Wl,--exclude-libs,${runtime_libs})

# --- Import libraries of what the host exports, from our own .def files ------
find_program(MINGW_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
set(HOST_IMPORT_LIBS "")
foreach(lib mx mex)
    set(def ${PROJECT_SOURCE_DIR}/host/mex/windows/lib${lib}.def)
    set(implib ${CMAKE_BINARY_DIR}/host_import/lib${lib}.a)
    add_custom_command(OUTPUT ${implib}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host_import
        COMMAND ${MINGW_DLLTOOL} -d ${def} -D lib${lib}.dll -l ${implib}
        DEPENDS ${def}
        COMMENT "import library of the host's lib${lib}.dll")
    list(APPEND HOST_IMPORT_LIBS ${implib})
endforeach()
add_custom_target(host_import_libs DEPENDS ${HOST_IMPORT_LIBS})

# --- The Windows plug-ins ------------------------------------------------------
# Only mexFunction is exported, by name. libstdc++, libgcc and the thread
# library are linked in: the plug-ins need libmx.dll, libmex.dll and Windows
# system DLLs alone. Unreferenced sections are dropped as on Linux, but few
# go: ld's PE linker script keeps every function's unwind data (.pdata), and
# that keeps the function, so an object of the runtime stays whole once it is
# linked in (tests/windows/check_pe_interface.sh names what that brings).
function(add_mexw64_plugin name source kernel_lib)
    add_library(${name}_mexw64 MODULE ${source} ${PROJECT_SOURCE_DIR}/host/mex/windows/plugin.def)
    add_dependencies(${name}_mexw64 host_import_libs)
    target_link_libraries(${name}_mexw64 PRIVATE sorvane_gateway ${kernel_lib} sorvane_core ${HOST_IMPORT_LIBS})
    set_target_properties(${name}_mexw64 PROPERTIES
        OUTPUT_NAME ${name}
        PREFIX ""
        SUFFIX ".mexw64"
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    target_link_options(${name}_mexw64 PRIVATE -static -Wl,--gc-sections)
endfunction()

add_mexw64_plugin(sorvane plugins/sorvane.cpp sorvane_mc)
add_mexw64_plugin(sorvane_floor plugins/sorvane_floor.cpp sorvane_lb)
add_mexw64_plugin(sorvane_seed plugins/sorvane_seed.cpp sorvane_seed_entry)
add_mexw64_plugin(sorvane_gmi plugins/sorvane_gmi.cpp sorvane_gmi_kernel)
add_mexw64_plugin(sorvane_rates plugins/sorvane_rates.cpp sorvane_rates_kernel)
add_mexw64_plugin(sorvane_mmse plugins/sorvane_mmse.cpp sorvane_mmse_kernel)
add_mexw64_plugin(sorvane_measured plugins/sorvane_measured.cpp sorvane_measured_kernel)
