# Programs built for Windows on this machine run under wine: the tests, and the test discovery
# at build time. wine-run starts them in the build's own wine prefix (unless WINEPREFIX names
# another), so that the user's own prefix is never touched, and without wine's debug chatter.
find_program(VESKAR_WINE NAMES wine64 wine PATHS /usr/lib/wine
             DOC "wine's 64-bit loader, which runs the Windows tests")
find_program(VESKAR_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine
             DOC "the wine server of that loader")
if(VESKAR_WINE AND VESKAR_WINESERVER)
  set(VESKAR_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  veskar_emulator(wine-run)
else()
  list(APPEND veskar_left_out "the tests' runs (wine not found)")
endif()
