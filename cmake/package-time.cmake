# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it makes the Debian package: the time of the
# package's files, and the packages that its program needs.

# Every file in the package bears the time of the last commit (that of the changelog's entry in
# sources without their history), unless SOURCE_DATE_EPOCH names one: the same sources give the
# same package, whenever and wherever it is made.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_VESKAR_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT epoch)
    execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_VESKAR_SOURCE_DIR}/packaging/changelog"
                            -STimestamp
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()

# The dependencies, by dpkg-shlibdeps from the libraries the program links, found for a program
# of another processor among the cross compiler's (with that processor's objdump). Those are
# packaged for this machine: their shlibs and symbols files name the target's packages libc6:arm64
# or libgcc-s1-arm64-cross, which on the target itself are libc6 and libgcc-s1.
set(work "${CPACK_PACKAGE_DIRECTORY}/shlibdeps")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian/veskar/usr/bin")
file(TOUCH "${work}/debian/control")
file(COPY "${CPACK_VESKAR_PROGRAM}" DESTINATION "${work}/debian/veskar/usr/bin")
set(arch "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
set(search)
if(CPACK_VESKAR_LIBRARIES)
  set(ENV{DEB_HOST_ARCH} "${arch}")
  set(search "-l${CPACK_VESKAR_LIBRARIES}")
endif()
get_filename_component(program "${CPACK_VESKAR_PROGRAM}" NAME)
execute_process(COMMAND dpkg-shlibdeps -O ${search} debian/veskar/usr/bin/${program}
                WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE depends RESULT_VARIABLE failed
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed OR NOT depends MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of ${CPACK_VESKAR_PROGRAM}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" depends "${depends}")
string(REPLACE ":${arch}" "" depends "${depends}")
string(REPLACE "-${arch}-cross" "" depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
file(REMOVE_RECURSE "${work}")
