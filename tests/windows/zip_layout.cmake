# The portable download unpacks into a folder of its own, vipcheckin\,
# holding the program and the readme; the readme keeps its byte-order mark
# and CR LF line ends, for Notepad.
# Run as: cmake -DZIP=<zip> -DWORK=<scratch folder> -P zip_layout.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${ZIP}" OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot list ${ZIP}: ${rc}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(SORT entries)
if(NOT entries STREQUAL "vipcheckin/;vipcheckin/readme.txt;vipcheckin/vipcheckin.exe")
  message(FATAL_ERROR "the zip holds: ${entries}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${ZIP}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${ZIP}: ${rc}")
endif()
file(READ "${WORK}/vipcheckin/readme.txt" readme HEX)
if(NOT readme MATCHES "^efbbbf")
  message(FATAL_ERROR "the readme lacks its byte-order mark")
endif()
# Every line feed follows a carriage return: the bytes as hex pairs, each
# followed by a blank, so a match cannot straddle two bytes.
string(REGEX REPLACE "(..)" "\\1 " pairs "${readme}")
string(REPLACE "0d 0a " "" without_crlf "${pairs}")
if(NOT pairs MATCHES "0d 0a " OR without_crlf MATCHES "(^| )0a ")
  message(FATAL_ERROR "the readme has a line end other than CR LF")
endif()
file(REMOVE_RECURSE "${WORK}")
