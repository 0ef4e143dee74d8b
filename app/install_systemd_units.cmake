# Run by `cmake --install`: writes a systemd user service that runs
# `vipcheckin --check-in-now` and a timer that starts it daily, into the
# installed folder, naming the program by its absolute path.

set(folder "${CMAKE_INSTALL_PREFIX}")
if(NOT IS_ABSOLUTE "${folder}")
  get_filename_component(folder "${folder}" ABSOLUTE)
endif()

# systemd refuses a program path holding " or \, however it is quoted.
if(folder MATCHES "[\"\\\\]")
  message(WARNING "No systemd units: systemd cannot start a program whose folder name holds \" or \\ (${folder})")
  return()
endif()

# ExecStart: the program as one argument in double quotes (blanks are
# fine), with a literal % as %% (a specifier otherwise). A $ stays as it is:
# variables are expanded in the arguments, not in the program's path.
set(exec "${folder}/vipcheckin")
string(REPLACE "%" "%%" exec "${exec}")
set(CK_SYSTEMD_EXEC "\"${exec}\"")

foreach(unit vipcheckin-checkin.service vipcheckin-checkin.timer)
  set(target "$ENV{DESTDIR}${folder}/${unit}")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/resources/${unit}.in" "${target}" @ONLY)
  message(STATUS "Installing: ${target}")
endforeach()
