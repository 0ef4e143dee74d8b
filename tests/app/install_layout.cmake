# `cmake --install` into a folder whose name needs the escapes of a desktop
# entry (blank, %, $, ", `; CMake itself cannot install below a name holding
# a backslash), then a look at what was laid out.
# Run as: cmake -DBUILD=<build folder> -DWORK=<scratch folder> -P install_layout.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(tail "a b%c$d\"e`f")
set(prefix "${WORK}/${tail}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}" RESULT_VARIABLE rc
                OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

file(GLOB laid_out RELATIVE "${prefix}" "${prefix}/*")
list(SORT laid_out)
if(NOT laid_out STREQUAL "vipcheckin;vipcheckin.desktop;vipcheckin.png")
  message(FATAL_ERROR "laid out: ${laid_out}")
endif()

file(STRINGS "${prefix}/vipcheckin.desktop" lines)
# Inside the quotes: % doubled; $ " ` \ behind a backslash; then every
# backslash doubled by the value's own escape.
set(expected_exec "Exec=\"${WORK}/a b%%c\\\\$d\\\\\"e\\\\`f/vipcheckin\"")
set(expected_icon "Icon=${WORK}/a b%c$d\"e`f/vipcheckin.png")
foreach(expected IN ITEMS "[Desktop Entry]" "Type=Application" "${expected_exec}" "${expected_icon}"
                          "StartupWMClass=vipcheckin")
  list(FIND lines "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no line\n  ${expected}\nin\n  ${lines}")
  endif()
endforeach()

file(READ "${prefix}/vipcheckin.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "the icon is no PNG: ${signature}")
endif()
file(REMOVE_RECURSE "${WORK}")
