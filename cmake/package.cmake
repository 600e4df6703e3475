# What `cmake --install` puts in place, and the Debian package that CPack makes of the same
# (`cpack -G DEB` in the release build directory). The man page, the changelog and the map's
# explanation are installed compressed, as Debian wants them. A Windows build installs the folder
# of the Windows zip instead (packaging/release): the program, the README and the licence beside
# the samples, so that it runs on them where it is unpacked, and the map's explanation as
# SAMPLES.md, the README's own name being taken.
find_program(VESKAR_GZIP gzip)
set(VESKAR_PACKAGE_CONTACT "veskar developers <veskar@example.org>"
    CACHE STRING "The maintainer named in the Debian package")

set(docs)
foreach(page ${CMAKE_SOURCE_DIR}/doc/veskar.1 ${CMAKE_SOURCE_DIR}/packaging/changelog
             ${VESKAR_SAMPLES_EXPLAINED})
  get_filename_component(name ${page} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -DSOURCE=${page} -DOUTPUT=${compressed}
                             -DGZIP=${VESKAR_GZIP} -P ${CMAKE_SOURCE_DIR}/cmake/gzip.cmake
                     DEPENDS ${page} ${CMAKE_SOURCE_DIR}/cmake/gzip.cmake
                     VERBATIM)
  list(APPEND docs ${compressed})
endforeach()
add_custom_target(veskar_compressed_docs ALL DEPENDS ${docs})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  install(TARGETS veskar RUNTIME DESTINATION .)
  install(FILES README.md LICENSE ${VESKAR_SAMPLES} DESTINATION .)
  install(FILES ${VESKAR_SAMPLES_EXPLAINED} DESTINATION . RENAME SAMPLES.md)
else()
  install(TARGETS veskar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/veskar.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${VESKAR_SAMPLES} DESTINATION ${CMAKE_INSTALL_DATADIR}/veskar)
  get_filename_component(explained ${VESKAR_SAMPLES_EXPLAINED} NAME)
  install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
                ${CMAKE_BINARY_DIR}/${explained}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
# The package puts the files where the program says they are (its advice names the sample map in
# the data folder of the install prefix): the release presets build for /usr, as Debian does.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PACKAGE_NAME veskar)
set(CPACK_PACKAGE_VENDOR "the veskar developers")
set(CPACK_PACKAGE_CONTACT "${VESKAR_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a BinkleyTerm configuration into a McMail one")
set(CPACK_PACKAGE_DESCRIPTION
    "veskar converts the configuration of the BinkleyTerm 2.59b FidoNet mailer
(BINKLEY.CFG) into one for the McMail 1.0g4 mailer (MCMAIL1.CFG), line by
line, through a keyword map file, veskar.dat. It is a faithful rebuild of a
small MS-DOS tool: the same dialogue, texts, keys, file rules and number
formats, on an ordinary terminal.
A sample keyword map, explained entry by entry, and two sample Binkley
configurations (2.59b, and 2.60XE on two lines) are included.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A program for another processor is packaged for that processor, its libraries are the cross
# compiler's; cmake/package-time.cmake finds the dependencies and the time of the files.
if(CMAKE_CROSSCOMPILING AND VESKAR_CROSS_TRIPLE)
  execute_process(COMMAND dpkg-architecture -t${VESKAR_CROSS_TRIPLE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(CPACK_VESKAR_LIBRARIES /usr/${VESKAR_CROSS_TRIPLE}/lib)
endif()
set(CPACK_VESKAR_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_VESKAR_PROGRAM ${CMAKE_BINARY_DIR}/veskar${CMAKE_EXECUTABLE_SUFFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package-time.cmake)
include(CPack)
