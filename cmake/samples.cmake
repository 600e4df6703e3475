# What ships beside the program, the one list of it: the sample map and configurations, and the
# map's explanation. The Debian package, the Windows zip and the page each offer these and no
# others (package.cmake, web/CMakeLists.txt), each where its users look for them.
set(VESKAR_SAMPLES ${CMAKE_SOURCE_DIR}/examples/veskar.dat ${CMAKE_SOURCE_DIR}/examples/BINKLEY.CFG
    ${CMAKE_SOURCE_DIR}/examples/BINKXE.CFG)
set(VESKAR_SAMPLES_EXPLAINED ${CMAKE_SOURCE_DIR}/examples/README.md)
