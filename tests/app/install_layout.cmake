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

file(STRINGS "${prefix}/vipcheckin.desktop" lines ENCODING UTF-8)
# Inside the quotes: % doubled; $ " ` \ behind a backslash; then every
# backslash doubled by the value's own escape.
set(expected_exec "Exec=\"${WORK}/a b%%c\\\\$d\\\\\"e\\\\`f/vipcheckin\"")
set(expected_icon "Icon=${WORK}/a b%c$d\"e`f/vipcheckin.png")
foreach(expected IN ITEMS "[Desktop Entry]" "Type=Application" "Name=会员每日签到" "${expected_exec}" "${expected_icon}"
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

# A folder whose name systemd can take (blank, %, $, `): the service and the
# timer beside the program as well, naming it by its absolute path, and
# accepted by `systemd-analyze verify` where the machine has it.
set(prefix "${WORK}/a b%c$d`f")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}" RESULT_VARIABLE rc
                OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
file(GLOB laid_out RELATIVE "${prefix}" "${prefix}/*")
list(SORT laid_out)
if(NOT laid_out STREQUAL
   "vipcheckin;vipcheckin-checkin.service;vipcheckin-checkin.timer;vipcheckin.desktop;vipcheckin.png")
  message(FATAL_ERROR "laid out: ${laid_out}")
endif()
file(STRINGS "${prefix}/vipcheckin-checkin.service" service)
file(STRINGS "${prefix}/vipcheckin-checkin.timer" timer)
foreach(expected IN ITEMS "[Service]" "Type=oneshot" "ExecStart=\"${WORK}/a b%%c$d`f/vipcheckin\" --check-in-now")
  list(FIND service "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no line\n  ${expected}\nin\n  ${service}")
  endif()
endforeach()
foreach(expected IN ITEMS "[Timer]" "OnCalendar=*-*-* 08:00:00" "[Install]" "WantedBy=timers.target")
  list(FIND timer "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no line\n  ${expected}\nin\n  ${timer}")
  endif()
endforeach()
find_program(systemd_analyze systemd-analyze)
if(systemd_analyze)
  execute_process(COMMAND "${systemd_analyze}" verify "${prefix}/vipcheckin-checkin.service"
                          "${prefix}/vipcheckin-checkin.timer"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "systemd-analyze verify refused the units:\n${said}")
  endif()
else()
  message(STATUS "systemd-analyze is not installed; the units were only read")
endif()
file(REMOVE_RECURSE "${WORK}")
