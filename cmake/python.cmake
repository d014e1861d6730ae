# The Python package in build/python/sorvane/: its .py files and py.typed,
# copied beside the C library libsorvane.so (cmake/c_api.cmake) that it
# loads with ctypes (put build/python on PYTHONPATH to import it). Nothing
# here is built for one interpreter.
#
# SORVANE_PYTHON is the interpreter the tests run the package with:
# Debian's /usr/bin/python3 by default, which sees Debian's NumPy and pytest;
# any other with NumPy works as well (-DSORVANE_PYTHON=/path/to/python3).
if(EXISTS /usr/bin/python3)
    set(sorvane_python_default /usr/bin/python3)
else()
    find_program(sorvane_python_default NAMES python3 python)
endif()
set(SORVANE_PYTHON "${sorvane_python_default}" CACHE FILEPATH "the Python interpreter the package's tests run with")

set(SORVANE_PYTHON_DIR ${CMAKE_BINARY_DIR}/python)
file(GLOB sorvane_python_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/python/sorvane/*.py)
list(APPEND sorvane_python_sources ${PROJECT_SOURCE_DIR}/host/python/sorvane/py.typed)
set(sorvane_python_copies "")
foreach(source ${sorvane_python_sources})
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${SORVANE_PYTHON_DIR}/sorvane/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${SORVANE_PYTHON_DIR}/sorvane/${name}
                       DEPENDS ${source})
    list(APPEND sorvane_python_copies ${SORVANE_PYTHON_DIR}/sorvane/${name})
endforeach()
add_custom_target(sorvane_python_package ALL DEPENDS ${sorvane_python_copies})
add_dependencies(sorvane_c_api sorvane_python_package)
