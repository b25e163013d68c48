# A game program without a display: -help and /? print the usage, with the options every program
# takes, the program's own and no other program's, and exit 0; a "Join" or "Psw" option in error
# prints its error and the usage and exits 1. All of them end before any window.
#   cmake -DPROGRAM=path -P help_run.cmake
set(common "-Help       List of command-line options" "-NoSound    Completely disables sound system"
  "-NoVESA2    Disables VESA 2.0 linear frame buffer modes" "-Join <address> <port#>   Join to a server via UDP"
  "-Psw <password>           Use password for net game")
# The options only some programs take: the window's size in both Windows programs, KuvWinD3's
# drawing threads.
set(window "-window <width> [<height> [<depth>]]")
set(threads "-THREADS <n>")
get_filename_component(name "${PROGRAM}" NAME)
if(name STREQUAL "KuvWinD3")
  set(OWN "${window}" "${threads}")
  set(OTHERS)
elseif(name STREQUAL "KuvWinGL")
  set(OWN "${window}")
  set(OTHERS "${threads}")
else()
  set(OWN)
  set(OTHERS "${window}" "${threads}")
endif()

function(run_program args want_rc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=KUV_HEADLESS
    ${PROGRAM} ${args}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL want_rc)
    message(FATAL_ERROR "${PROGRAM} ${args}: exit status ${rc}, not ${want_rc}: ${out}${err}")
  endif()
  foreach(line IN LISTS common OWN)
    string(FIND "${out}" "\n  ${line}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${PROGRAM} ${args}: no usage line '${line}': ${out}${err}")
    endif()
  endforeach()
  foreach(option IN LISTS OTHERS)
    string(FIND "${out}" "\n  ${option}" at)
    if(at GREATER_EQUAL 0)
      message(FATAL_ERROR "${PROGRAM} ${args}: another program's option ${option} in its usage: ${out}")
    endif()
  endforeach()
  set(out "${out}" PARENT_SCOPE)
endfunction()

foreach(args "-help" "/?")
  run_program("${args}" 0)
endforeach()
foreach(option Join Psw)
  run_program("-${option}" 1)
  string(FIND "${out}" "Error in command line ('${option}' option)\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${PROGRAM} -${option} without its values: no error: ${out}")
  endif()
endforeach()
run_program("-Join;10.0.0.1" 1)
