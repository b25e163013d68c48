# A game program without a display: -help prints the usage, a bad "Join" its error, both
# exit 0 before any service starts.
foreach(args "-help" "/?" "-Join;10.0.0.1")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${PROGRAM} ${args}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${args}: exit status ${rc}: ${out}${err}")
  endif()
  if(NOT out MATCHES "-Join <address> <port#>   Join to a server via UDP")
    message(FATAL_ERROR "${PROGRAM} ${args}: no usage text: ${out}${err}")
  endif()
endforeach()
if(NOT out MATCHES "Error in command line \\('Join' option\\)")
  message(FATAL_ERROR "${PROGRAM} -Join with one value: no error: ${out}")
endif()
