# Linux programs for another processor, built here with Debian's cross compilers
# (g++-aarch64-linux-gnu and the like), whose headers and libraries are under /usr/<triple>.
# VESKAR_CROSS_TRIPLE names the target (aarch64-linux-gnu), VESKAR_QEMU the qemu-user emulator
# that runs the tests of the build (cmake/qemu.cmake).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VESKAR_CROSS_TRIPLE VESKAR_QEMU)
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${VESKAR_CROSS_TRIPLE}")

set(CMAKE_C_COMPILER ${VESKAR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VESKAR_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${VESKAR_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
