# What ships beside the program, the one list of it: the sample map and configurations, and the
# map's explanation. The Debian package, the Windows zip and the page each offer these and no
# others (package.cmake, web/CMakeLists.txt), each where its users look for them.
set(VESKAR_SAMPLES ${CMAKE_SOURCE_DIR}/examples/veskar.dat ${CMAKE_SOURCE_DIR}/examples/BINKLEY.CFG
    ${CMAKE_SOURCE_DIR}/examples/BINKXE.CFG)
set(VESKAR_SAMPLES_EXPLAINED ${CMAKE_SOURCE_DIR}/examples/README.md)

# Where a user who has no map finds the sample's, as the program says it after "there is no
# veskar.dat": the folder the package installs the samples in (the install prefix's, the one path
# of a build machine that the program holds), beside veskar.exe in the Windows zip, and the
# page's button.
if(EMSCRIPTEN)
  set(advice "add your map to the files, or the sample's with \"Load the sample map\"")
elseif(WIN32)
  set(advice "start veskar where your map is, or copy one here: the sample map is the veskar.dat "
             "that comes beside veskar.exe in the Windows zip (examples/veskar.dat in the source "
             "tree)")
else()
  set(advice "start veskar where your map is, or copy one here: the sample map is "
             "${CMAKE_INSTALL_FULL_DATADIR}/veskar/veskar.dat (examples/veskar.dat in the source "
             "tree)")
endif()
string(CONCAT advice ${advice})
string(REPLACE "\"" "\\\"" advice "${advice}")  # a C string's quotes, within the string
target_compile_definitions(veskar_explain PRIVATE "VESKAR_NO_MAP_ADVICE=\"${advice}\"")
