# veskar_emulator(name): the run script cmake/<name>.in, filled in with the caller's variables as
# <build>/<name>, runs this build's programs for another host: the tests, and the test discovery
# at build time.
macro(veskar_emulator name)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${name}.in ${CMAKE_BINARY_DIR}/${name} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/${name})
endmacro()
