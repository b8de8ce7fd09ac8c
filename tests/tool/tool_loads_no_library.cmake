# bmpflip holds the image library itself: its dynamic section names no shared library of ours, so
# one copy of the library runs in its process.
#   cmake -DREADELF=... -DBMPFLIP=... -P tool_loads_no_library.cmake
execute_process(COMMAND ${READELF} --dynamic ${BMPFLIP} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${BMPFLIP}")
endif()
if(dynamic MATCHES "CorvaneBMPFlip")
  message(FATAL_ERROR "bmpflip needs a library of ours:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "NEEDED")
  message(FATAL_ERROR "readelf showed no needed libraries of ${BMPFLIP}: nothing was checked")
endif()
