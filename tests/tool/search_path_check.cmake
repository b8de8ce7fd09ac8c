# Every program and library the build makes finds shared libraries only where its search path says,
# never in the current folder: no entry of its RUNPATH (or RPATH) is empty or relative, for the
# loader reads both as the folder the program was started from.
#   cmake -DREADELF=... -DFILES=a;b;... -P search_path_check.cmake
set(checked 0)
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${READELF} --dynamic ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf could not read ${file}")
  endif()
  string(REGEX MATCHALL "Library (runpath|rpath): \\[[^]\n]*\\]" paths "${dynamic}")
  foreach(line IN LISTS paths)
    string(REGEX REPLACE "^Library (runpath|rpath): \\[(.*)\\]$" "\\2" path "${line}")
    # Split on ':' by hand: CMake's list commands drop empty entries.
    string(REPLACE ":" ";" entries "${path}:")
    if(path STREQUAL "" OR path MATCHES "(^:|::|:$)")
      message(FATAL_ERROR "${file}: an empty search path entry, read as the current folder: [${path}]")
    endif()
    foreach(entry IN LISTS entries)
      if(NOT entry STREQUAL "" AND NOT entry MATCHES "^(/|\\$ORIGIN)")
        message(FATAL_ERROR "${file}: a search path entry relative to the current folder: ${entry}")
      endif()
    endforeach()
  endforeach()
  math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no file to check was given")
endif()
