# Programs built here for another processor run under qemu-user: the tests, and the test
# discovery at build time. qemu-run starts the cross compiler's loader, with its libraries, and
# the program through it.
find_program(VESKAR_QEMU_PATH ${VESKAR_QEMU} DOC "the emulator that runs this build's programs")
find_file(VESKAR_CROSS_LOADER
          NAMES ld-linux-aarch64.so.1 ld-linux-armhf.so.3 ld-linux.so.2 ld64.so.1
          PATHS /usr/${VESKAR_CROSS_TRIPLE}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "the cross compiler's dynamic loader")
if(VESKAR_QEMU_PATH AND VESKAR_CROSS_LOADER)
  set(VESKAR_CROSS_LIBRARIES /usr/${VESKAR_CROSS_TRIPLE}/lib)
  veskar_emulator(qemu-run)
else()
  list(APPEND veskar_left_out "the tests' runs (${VESKAR_QEMU} or the cross compiler's loader not found)")
endif()
