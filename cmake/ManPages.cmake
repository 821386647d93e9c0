# Manual pages: the two command-line tools' pages are made from their --help
# and --version by help2man at build time, with the hand-written sections of
# docs/man/NAME.h2m; the window programs' pages are written in the tree. All
# are installed compressed under share/man/man1, as Debian wants them.
include(GNUInstallDirs)
set(PHONO_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(PHONO_MAN_SOURCE_DIR ${PROJECT_SOURCE_DIR}/docs/man)
find_program(PHONO_HELP2MAN help2man)
find_program(PHONO_GZIP gzip REQUIRED)
set(_man_pages)

# phono_man_from_help(TARGET SUMMARY [COMMANDS command...]): TARGET's page.
function(phono_man_from_help target summary)
  cmake_parse_arguments(ARG "" "" "COMMANDS" ${ARGN})
  set(_page ${PHONO_MAN_DIR}/${target}.1)
  set(_includes --include=${PHONO_MAN_SOURCE_DIR}/${target}.h2m)
  set(_depends ${target} ${PHONO_MAN_SOURCE_DIR}/${target}.h2m)
  set(_commands_step)
  if(ARG_COMMANDS)
    set(_commands ${PHONO_MAN_DIR}/${target}-commands.h2m)
    string(REPLACE ";" "," _list "${ARG_COMMANDS}")
    set(_commands_step COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DCOMMANDS=${_list}
                               -DOUTPUT=${_commands} -P ${PROJECT_SOURCE_DIR}/cmake/ManCommands.cmake)
    list(APPEND _includes --include=${_commands})
    list(APPEND _depends ${PROJECT_SOURCE_DIR}/cmake/ManCommands.cmake)
  endif()
  add_custom_command(OUTPUT ${_page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PHONO_MAN_DIR}
    ${_commands_step}
    COMMAND ${PHONO_HELP2MAN} --no-info --section=1 --name=${summary} ${_includes}
            --output=${_page} $<TARGET_FILE:${target}>
    COMMAND ${PHONO_GZIP} -9nf ${_page}
    DEPENDS ${_depends}
    COMMENT "Manual page of ${target}"
    VERBATIM)
  set(_man_pages ${_man_pages} ${_page}.gz PARENT_SCOPE)
endfunction()

# Sanitizer builds are never installed, and running their tools at build time
# only slows them down.
if(PHONO_SANITIZE)
  return()
endif()
if(NOT PHONO_HELP2MAN)
  message(WARNING "help2man not found: the command-line tools' manual pages are not built")
else()
  if(TARGET phonometrica-cli)
    phono_man_from_help(phonometrica-cli "measure loudspeakers with a sound card, from the command line"
                        COMMANDS devices signal measure analyse info response)
  endif()
  if(TARGET curvitrace-cli)
    phono_man_from_help(curvitrace-cli "turn microphone response charts into calibration files, from the command line")
  endif()
endif()

foreach(_program Phonometrica Curvitrace)
  if(TARGET ${_program})
    set(_page ${PHONO_MAN_DIR}/${_program}.1)
    add_custom_command(OUTPUT ${_page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PHONO_MAN_DIR}
      COMMAND ${PHONO_GZIP} -9n -c ${PHONO_MAN_SOURCE_DIR}/${_program}.1 > ${_page}.gz
      DEPENDS ${PHONO_MAN_SOURCE_DIR}/${_program}.1)
    list(APPEND _man_pages ${_page}.gz)
  endif()
endforeach()

if(_man_pages)
  add_custom_target(phono_man_pages ALL DEPENDS ${_man_pages})
  install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
