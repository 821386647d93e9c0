# Warnings, exact floating point and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math)
# clang (the fuzz build) has no -Wshadow=local.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
endif()
if(PHONO_WERROR)
  add_compile_options(-Werror)
endif()

if(PHONO_SANITIZE)
  add_compile_options(-fsanitize=${PHONO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PHONO_SANITIZE})
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# phono_add_gtest(NAME SOURCES ... LIBS ... [LABELS ...] [ENV VAR=VALUE ...]):
# one test program per feature, each case a CTest test. Label "engine" puts a
# program into the ThreadSanitizer stage.
function(phono_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # The environment travels as an `env` launcher: a list-valued ENVIRONMENT
  # property loses all but its first entry on the way through test discovery.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env
    QT_QPA_PLATFORM=offscreen
    PHONO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    PHONO_BINARY_DIR=${PROJECT_BINARY_DIR}
    ${ARG_ENV})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  if(ARG_LABELS)
    # Discovery passes a property's list on as separate words (all labels but
    # the first would be lost): the labels are set once the cases are read.
    set(_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${_file} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
  endif()
endfunction()

# phono_add_subfolders(FOLDER ...): adds the named sub-folders; one that is
# missing fails the configuration.
function(phono_add_subfolders)
  foreach(_dir ${ARGN})
    add_subdirectory(${_dir})
  endforeach()
endfunction()
