# The Python extension module sorvane._kernels and the package around it, in
# build/python/sorvane/ (put build/python on PYTHONPATH to import it).
#
# The interpreter is SORVANE_PYTHON: Debian's /usr/bin/python3 by default,
# which sees Debian's pybind11 and NumPy; any other with pybind11 installed
# works as well (-DSORVANE_PYTHON=/path/to/python3). On Linux the module
# links libstdc++ statically and takes the plug-ins' glibc floor, so that it
# loads on every x86-64 Linux with glibc 2.17 or newer (manylinux2014);
# host/python/check_manylinux.sh proves it.
if(EXISTS /usr/bin/python3)
    set(sorvane_python_default /usr/bin/python3)
else()
    find_program(sorvane_python_default NAMES python3 python)
endif()
set(SORVANE_PYTHON "${sorvane_python_default}" CACHE FILEPATH "the Python interpreter the module is built for")

if(SORVANE_PYTHON)
    execute_process(COMMAND ${SORVANE_PYTHON} -c "import pybind11; print(pybind11.get_cmake_dir())"
                    OUTPUT_VARIABLE sorvane_pybind11_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE sorvane_pybind11_found ERROR_QUIET)
endif()
if(NOT SORVANE_PYTHON)
    message(STATUS "no Python interpreter: the Python module is not built")
    return()
endif()
# pybind11 of the interpreter, or else the system's (Debian: pybind11-dev),
# whose headers serve any Python 3.
set(Python_EXECUTABLE ${SORVANE_PYTHON})
set(PYBIND11_FINDPYTHON ON)
if(sorvane_pybind11_found EQUAL 0)
    find_package(pybind11 CONFIG HINTS ${sorvane_pybind11_dir})
else()
    find_package(pybind11 CONFIG)
endif()
if(NOT pybind11_FOUND)
    message(STATUS "no pybind11 for ${SORVANE_PYTHON} (Debian: pybind11-dev): the Python module is not built")
    return()
endif()
message(STATUS "Python module for ${Python_EXECUTABLE} (Python ${Python_VERSION}, pybind11 ${pybind11_VERSION})")

set(SORVANE_PYTHON_DIR ${CMAKE_BINARY_DIR}/python)
# NO_EXTRAS: none of pybind11's optimisation flags; the kernels keep the
# build's own.
pybind11_add_module(sorvane_python MODULE NO_EXTRAS host/python/kernels_module.cpp)
target_link_libraries(sorvane_python PRIVATE sorvane_gmi_kernel sorvane_mc sorvane_lb)
target_compile_definitions(sorvane_python PRIVATE SORVANE_VERSION="${PROJECT_VERSION}")
set_target_properties(sorvane_python PROPERTIES
    OUTPUT_NAME _kernels
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${SORVANE_PYTHON_DIR}/sorvane)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # As the .mexa64 files (cmake/linux.cmake): libstdc++ inside, the shared
    # libgcc_s, unreferenced sections dropped, the glibc floor's forwarders,
    # libpthread.so.0 for pthread_once. Python's own symbols stay undefined
    # until the interpreter loads the module.
    target_sources(sorvane_python PRIVATE $<TARGET_OBJECTS:sorvane_glibc_floor>)
    set_property(TARGET sorvane_python APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/host/python/module.map)
    target_link_options(sorvane_python PRIVATE
        -static-libstdc++ -shared-libgcc -Wl,--gc-sections
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/host/python/module.map
        -Wl,--as-needed
        -Wl,--push-state,--no-as-needed -l:libpthread.so.0 -Wl,--pop-state)
endif()

# The package's .py files beside the module.
file(GLOB sorvane_python_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/python/sorvane/*.py)
set(sorvane_python_copies "")
foreach(source ${sorvane_python_sources})
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${SORVANE_PYTHON_DIR}/sorvane/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${SORVANE_PYTHON_DIR}/sorvane/${name}
                       DEPENDS ${source})
    list(APPEND sorvane_python_copies ${SORVANE_PYTHON_DIR}/sorvane/${name})
endforeach()
add_custom_target(sorvane_python_package ALL DEPENDS ${sorvane_python_copies})
add_dependencies(sorvane_python sorvane_python_package)
