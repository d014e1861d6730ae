# The C interface host/c_api/sorvane.h as the shared library that the Python
# package loads: build/python/sorvane/libsorvane.so beside the package's .py
# files. Only the sorvane_* functions are exported.
set(SORVANE_PYTHON_DIR ${CMAKE_BINARY_DIR}/python)
find_package(Threads REQUIRED)
add_library(sorvane_c_api SHARED host/c_api/sorvane_api.cpp host/c_api/work_crew.cpp)
target_link_libraries(sorvane_c_api PRIVATE sorvane_measured_kernel sorvane_mmse_kernel sorvane_rates_kernel sorvane_gmi_kernel sorvane_mc sorvane_lb Threads::Threads)
target_compile_definitions(sorvane_c_api PRIVATE SORVANE_VERSION="${PROJECT_VERSION}")
set_target_properties(sorvane_c_api PROPERTIES
    OUTPUT_NAME sorvane
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${SORVANE_PYTHON_DIR}/sorvane
    RUNTIME_OUTPUT_DIRECTORY ${SORVANE_PYTHON_DIR}/sorvane)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # As the .mexa64 files (cmake/linux.cmake): libstdc++ inside, the shared
    # libgcc_s, unreferenced sections dropped, the glibc floor's forwarders,
    # libpthread.so.0 for pthread_once, pthread_create and pthread_join.
    target_sources(sorvane_c_api PRIVATE $<TARGET_OBJECTS:sorvane_glibc_floor>)
    set_property(TARGET sorvane_c_api APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/host/c_api/sorvane.map)
    target_link_options(sorvane_c_api PRIVATE
        -static-libstdc++ -shared-libgcc -Wl,--gc-sections -Wl,-z,defs
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/host/c_api/sorvane.map
        -Wl,--as-needed
        -Wl,--push-state,--no-as-needed -l:libpthread.so.0 -Wl,--pop-state)
endif()
