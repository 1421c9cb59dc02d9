# Tests of the port engine: pure logic, and end to end against the simulated chain.
set(_tq_engine_tests ${CMAKE_CURRENT_LIST_DIR}/tests/engine)

tq_add_gtest(zelka_engine_unit_tests
  SOURCES
    ${_tq_engine_tests}/command_text_test.cpp
    ${_tq_engine_tests}/port_state_test.cpp
  LIBS tq_zelka_engine)

add_test(NAME zelka_engine_exports_only_create_port
         COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:TQZelkaCommMgr>
                 -P ${_tq_engine_tests}/exports_check.cmake)
