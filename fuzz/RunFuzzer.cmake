# Runs FUZZER for 30 seconds on a fresh copy of CORPUS in SCRATCH; crash files land there too.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(COPY ${CORPUS}/ DESTINATION ${SCRATCH}/corpus)
execute_process(COMMAND ${FUZZER} -max_total_time=30 -timeout=10 -rss_limit_mb=2048
                        -artifact_prefix=${SCRATCH}/ ${SCRATCH}/corpus
                WORKING_DIRECTORY ${SCRATCH}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); see the artifacts in ${SCRATCH}")
endif()
