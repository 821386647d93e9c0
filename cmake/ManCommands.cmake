# Writes a help2man include section that lists every command of a program with
# its own --help text, so the manual page shows each command's options.
#   cmake -DPROGRAM=... -DCOMMANDS=a,b -DOUTPUT=... -P ManCommands.cmake
# A command's help is its usage line, then one "  --option<TAB>what it does"
# line per option; other lines are kept as text.

function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" _command_list "${COMMANDS}")
set(_page "[COMMANDS]\n")
foreach(_command ${_command_list})
  execute_process(COMMAND ${PROGRAM} ${_command} --help
                  OUTPUT_VARIABLE _help RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0 OR _help STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${_command} --help failed (${_rc})")
  endif()
  string(REPLACE ";" "\\;" _help "${_help}")
  string(REPLACE "\n" ";" _lines "${_help}")
  foreach(_line ${_lines})
    string(STRIP "${_line}" _stripped)
    if(_stripped STREQUAL "")
      continue()
    elseif(_line MATCHES "^usage: (.*)$")
      string(STRIP "${CMAKE_MATCH_1}" _usage)
      roff_text("${_usage}" _usage)
      string(APPEND _page ".SS \"${_command}\"\n.B ${_usage}\n.PP\n")
    elseif(_line MATCHES "^ +(-[^\t]*)\t(.*)$")
      roff_text("${CMAKE_MATCH_1}" _option)
      roff_text("${CMAKE_MATCH_2}" _what)
      string(APPEND _page ".TP\n.B ${_option}\n${_what}\n")
    else()
      roff_text("${_stripped}" _text)
      string(APPEND _page "${_text}\n")
    endif()
  endforeach()
endforeach()
file(WRITE ${OUTPUT} "${_page}")
