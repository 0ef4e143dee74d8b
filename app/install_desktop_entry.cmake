# Run by `cmake --install`: writes vipcheckin.desktop into the installed
# folder. A desktop entry cannot name a program relative to itself (a bare
# Exec name is looked up in PATH), so Exec and Icon hold the absolute path of
# the folder being installed; after moving the folder, install again.

set(folder "${CMAKE_INSTALL_PREFIX}")
if(NOT IS_ABSOLUTE "${folder}")
  get_filename_component(folder "${folder}" ABSOLUTE)
endif()

# Exec: one argument in double quotes; inside them ", `, $ and \ take a
# backslash. Then the value's own escape turns every \ into \\, and a
# literal % becomes %%.
set(exec "${folder}/vipcheckin")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(CK_DESKTOP_EXEC "\"${exec}\"")

set(icon "${folder}/vipcheckin.png")
string(REPLACE "\\" "\\\\" CK_DESKTOP_ICON "${icon}")

set(entry "$ENV{DESTDIR}${folder}/vipcheckin.desktop")
configure_file("${CMAKE_CURRENT_LIST_DIR}/resources/vipcheckin.desktop.in" "${entry}" @ONLY)
# File managers launch a desktop entry only when it may be executed.
file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
     WORLD_EXECUTE)
message(STATUS "Installing: ${entry}")
