# Clients of the engine library TQRv40Comm as its users have them: the example, the
# end-to-end tests and the benchmark. Each loads the library by name (both families'
# libraries export CreateZelkaPort).
set(_tq_rv40_dir ${CMAKE_CURRENT_LIST_DIR})
if(NOT TARGET TQRv40Comm OR NOT TARGET tq_simulator)
  return()
endif()

add_executable(rv40_probe ${_tq_rv40_dir}/examples/rv40_probe.cpp)
target_include_directories(rv40_probe PRIVATE ${_tq_rv40_dir}/include)
target_link_libraries(rv40_probe PRIVATE tq_line_protocol tq_com tq_registry ${CMAKE_DL_LIBS})
add_dependencies(rv40_probe TQRv40Comm)

# The end-to-end tests against the simulated chain.
add_library(tq_rv40_rig STATIC ${_tq_rv40_dir}/tests/e2e/rv40_harness.cpp)
target_include_directories(tq_rv40_rig PUBLIC ${_tq_rv40_dir}/include ${_tq_rv40_dir}/tests/e2e)
target_link_libraries(tq_rv40_rig PUBLIC tq_simulator tq_line_protocol tq_com tq_test_support
                                         ${CMAKE_DL_LIBS})
add_dependencies(tq_rv40_rig TQRv40Comm ampsim)

tq_add_gtest(rv40_engine_tests
  SOURCES
    ${_tq_rv40_dir}/tests/e2e/chain_test.cpp
    ${_tq_rv40_dir}/tests/e2e/discovery_test.cpp
    ${_tq_rv40_dir}/tests/e2e/poll_test.cpp
    ${_tq_rv40_dir}/tests/e2e/model_answers_test.cpp
    ${_tq_rv40_dir}/tests/e2e/template_download_test.cpp
  LIBS tq_rv40_rig)

# Its own program: a port without amplifiers wants echo time-outs of its own.
tq_add_gtest(rv40_engine_silent_tests
  SOURCES ${_tq_rv40_dir}/tests/e2e/silent_chain_test.cpp
  LIBS tq_rv40_rig)

# Its own program: an idle delay far longer than any wait of the test.
tq_add_gtest(rv40_engine_prompt_tests
  SOURCES ${_tq_rv40_dir}/tests/e2e/prompt_rounds_test.cpp
  LIBS tq_rv40_rig)

tq_add_benchmark(rv40_engine_bench
  SOURCES ${_tq_rv40_dir}/bench/rv40_engine_bench.cpp
  LIBS tq_simulator tq_line_protocol tq_com ${CMAKE_DL_LIBS})
if(TARGET rv40_engine_bench)
  target_include_directories(rv40_engine_bench PRIVATE ${_tq_rv40_dir}/include)
  add_dependencies(rv40_engine_bench TQRv40Comm ampsim)
endif()
