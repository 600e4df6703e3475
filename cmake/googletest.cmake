# GoogleTest for the tests: the installed package if there is one, else the sources that Debian's
# googletest package puts under /usr/src, built with the tests. Hiding the package from
# find_package (CMAKE_DISABLE_FIND_PACKAGE_GTest) hides the sources too.
set(VESKAR_GOOGLETEST_SOURCES /usr/src/googletest
    CACHE PATH "GoogleTest sources to build when no installed GoogleTest is found")

find_package(GTest QUIET)
if(NOT GTest_FOUND AND NOT CMAKE_DISABLE_FIND_PACKAGE_GTest
   AND EXISTS ${VESKAR_GOOGLETEST_SOURCES}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  if(EMSCRIPTEN)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)  # the page's build has no threads
  endif()
  add_subdirectory(${VESKAR_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  message(STATUS "veskar: GoogleTest built from ${VESKAR_GOOGLETEST_SOURCES}")
endif()
