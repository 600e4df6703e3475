# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it makes the Debian package: the time of the
# package's files.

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
