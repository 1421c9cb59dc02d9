# Tests of the port engine: pure logic, and end to end against the simulated chain.
set(_tq_engine_tests ${CMAKE_CURRENT_LIST_DIR}/tests/engine)

tq_add_gtest(zelka_engine_unit_tests
  SOURCES
    ${_tq_engine_tests}/command_text_test.cpp
    ${_tq_engine_tests}/port_state_test.cpp
  LIBS tq_zelka_engine tq_test_support)
target_include_directories(zelka_engine_unit_tests PRIVATE ${_tq_engine_dir}/src/engine
                                                           ${_tq_engine_dir}/src)

add_test(NAME zelka_engine_exports_only_create_port
         COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:TQZelkaCommMgr>
                 -P ${_tq_engine_tests}/exports_check.cmake)

if(TARGET tq_simulator)
  add_library(tq_zelka_engine_harness STATIC ${_tq_engine_tests}/engine_harness.cpp)
  target_link_libraries(tq_zelka_engine_harness PUBLIC TQZelkaCommMgr tq_simulator tq_com
                                                       GTest::gtest)
  target_include_directories(tq_zelka_engine_harness PUBLIC ${_tq_engine_tests})

  tq_add_gtest(zelka_engine_tests
    SOURCES
      ${_tq_engine_tests}/test_timings.cpp
      ${_tq_engine_tests}/discovery_test.cpp
      ${_tq_engine_tests}/operations_test.cpp
      ${_tq_engine_tests}/poll_test.cpp
      ${_tq_engine_tests}/template_download_test.cpp
      ${_tq_engine_tests}/lifecycle_test.cpp
      ${_tq_engine_tests}/sink_lifetime_test.cpp
    LIBS tq_zelka_engine_harness)
endif()

if(TARGET tq_simulator)
  tq_add_gtest(zelka_line_tests
    SOURCES
      ${_tq_engine_tests}/engine_harness.cpp
      ${_tq_engine_tests}/test_timings.cpp
      ${_tq_engine_tests}/line_transmission_test.cpp
      ${_tq_engine_dir}/src/engine/create_port.cpp
    LIBS tq_zelka_engine tq_simulator)
  target_include_directories(zelka_line_tests PRIVATE ${_tq_engine_tests}
                             ${_tq_engine_dir}/src/engine ${_tq_engine_dir}/src)
endif()

if(TARGET tq_simulator)
  tq_add_gtest(zelka_engine_silent_tests
    SOURCES ${_tq_engine_tests}/silent_timings.cpp ${_tq_engine_tests}/silent_chain_test.cpp
    LIBS tq_zelka_engine_harness)
endif()

# Its own program: an idle delay far longer than any wait of the test.
if(TARGET tq_simulator)
  tq_add_gtest(zelka_engine_prompt_tests
    SOURCES ${_tq_engine_tests}/prompt_rounds_test.cpp
    LIBS tq_zelka_engine_harness)
endif()
