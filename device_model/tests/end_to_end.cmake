# Tests of the root, port and setup file objects: their parts alone, the engine binding on
# the real engine, and the registered server as clients see it, against the simulated chain.
set(_tq_model_tests ${CMAKE_CURRENT_LIST_DIR})

tq_add_gtest(device_model_parts_tests
  SOURCES ${_tq_model_tests}/setup_elements_test.cpp
  LIBS tq_device_model)

add_library(tq_device_model_chain_fixture STATIC ${_tq_model_tests}/chain_fixture.cpp)
target_link_libraries(tq_device_model_chain_fixture PUBLIC tq_simulator)
target_include_directories(tq_device_model_chain_fixture PUBLIC ${_tq_model_tests})

tq_add_gtest(device_model_engine_tests
  SOURCES ${_tq_model_tests}/engine_binding_test.cpp
  LIBS tq_device_model tq_device_model_chain_fixture)

add_library(tq_device_model_client_fixture STATIC ${_tq_model_tests}/client_fixture.cpp)
target_link_libraries(tq_device_model_client_fixture PUBLIC tq_device_model_chain_fixture
                                                            tq_device_model_if tq_registry)
tq_register_server(tq_device_model_client_fixture TQZelkaD TQMessageLog)

tq_add_gtest(device_model_chain_tests
  SOURCES ${_tq_model_tests}/model_chain_test.cpp
  LIBS tq_device_model_client_fixture)

tq_add_gtest(device_model_setup_file_tests
  SOURCES ${_tq_model_tests}/setup_file_test.cpp
  LIBS tq_device_model tq_test_support)
target_compile_definitions(device_model_setup_file_tests
  PRIVATE TQ_GOLDEN_DIR="${_tq_model_tests}/golden")

# The example client as a user runs it.
tq_add_gtest(device_model_example_tests
  SOURCES ${_tq_model_tests}/example_client_test.cpp
  LIBS tq_device_model_client_fixture tq_test_support)
target_compile_definitions(device_model_example_tests
  PRIVATE TQ_ZELKA_SETUP="$<TARGET_FILE:zelka_setup>")
add_dependencies(device_model_example_tests zelka_setup)
