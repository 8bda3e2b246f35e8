# Runs one fuzzer for a bounded time on a fresh copy of its seed corpus.
# A crash, a leak, a sanitizer report or a timeout fails; the input that did it
# is left in WORK/artifacts.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)

execute_process(COMMAND ${SEEDS} ${KIND} ${WORK}/corpus RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "making the ${KIND} seeds failed: ${result}")
endif()

execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=30 -rss_limit_mb=2560
          -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "fuzz_${KIND} failed (${result}); the input is in ${WORK}/artifacts")
endif()
