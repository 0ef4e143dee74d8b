# What the headers of vipcheckin.exe promise, as `objdump -p` reads them:
# - the import table names only DLLs that Windows takes from its system
#   folder whatever lies beside the program: KnownDLLs, and comctl32, which
#   the manifest redirects to the common controls 6 assembly. Any other DLL
#   is loaded at run time from the system folder alone;
# - ASLR with high entropy, and DEP.
# Run as: cmake -DOBJDUMP=<objdump> -DEXE=<vipcheckin.exe> -P program_image.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed: ${rc}")
endif()

set(allowed advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll user32.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" names "${headers}")
if(NOT names)
  message(FATAL_ERROR "no import table read from ${EXE}")
endif()
set(others "")
foreach(line IN LISTS names)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST allowed)
    list(APPEND others "${dll}")
  endif()
endforeach()
if(others)
  message(FATAL_ERROR "the program imports DLLs that a file beside it could stand in for: ${others}")
endif()

foreach(flag HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT)
  if(NOT headers MATCHES "DllCharacteristics[^\n]*\n(\t+[A-Z_]+\n)*\t+${flag}\n")
    message(FATAL_ERROR "DllCharacteristics lacks ${flag}")
  endif()
endforeach()
