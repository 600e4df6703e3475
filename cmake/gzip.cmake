# cmake -DSOURCE=file -DOUTPUT=file.gz [-DGZIP=/path/to/gzip] -P gzip.cmake
# Compresses one file at the highest level. gzip -n leaves the name and the time out of the
# header, so that the same page gives the same bytes; without a gzip, CMake's own compressor
# does it, time stamp and all.
if(GZIP)
  execute_process(COMMAND ${GZIP} -9nc ${SOURCE} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip of ${SOURCE} failed: ${failed}")
  endif()
else()
  file(ARCHIVE_CREATE OUTPUT ${OUTPUT} PATHS ${SOURCE} FORMAT raw COMPRESSION GZip
       COMPRESSION_LEVEL 9)
endif()
