# The browser build: emscripten's own toolchain, found where it is installed (EMSCRIPTEN, or the
# root that em-config reports), with what this program needs of it.
if(DEFINED ENV{EMSCRIPTEN})
  set(VESKAR_EMSCRIPTEN_ROOT "$ENV{EMSCRIPTEN}")
else()
  find_program(VESKAR_EM_CONFIG em-config REQUIRED)
  execute_process(COMMAND ${VESKAR_EM_CONFIG} EMSCRIPTEN_ROOT
                  OUTPUT_VARIABLE VESKAR_EMSCRIPTEN_ROOT OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# Node runs the unit tests. Its built-in fetch (Node 18 on) would make emscripten's loader fetch
# the wasm file by URL instead of reading it from disk.
find_program(VESKAR_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VESKAR_NODE};--no-experimental-fetch"
    CACHE STRING "Runs the programs built for the browser" FORCE)

include(${VESKAR_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# Failures are exceptions: emscripten leaves catching them out unless asked.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sALLOW_MEMORY_GROWTH=1")

# The link step optimises the JavaScript with node, which must find the acorn parser; a
# distribution's emscripten may leave it among the system's node modules.
find_path(VESKAR_NODE_MODULES acorn/package.json
          PATHS /usr/share/nodejs /usr/lib/nodejs /usr/local/lib/node_modules NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(VESKAR_NODE_MODULES)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${VESKAR_NODE_MODULES})
endif()
