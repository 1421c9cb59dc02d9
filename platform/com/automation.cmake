# Automation (dispatch, connection points, enumerators, objects, class
# creation and self-registration) as part of tq_com, the registration command,
# and their tests.
target_sources(tq_com PRIVATE
  src/connection_point.cpp
  src/create.cpp
  src/dispatch.cpp
  src/dispatch_check.cpp
  src/enum_variant.cpp
  src/module.cpp
  src/registration.cpp)
target_link_libraries(tq_com PRIVATE tq_registry ${CMAKE_DL_LIBS})

add_executable(regsvr tools/regsvr/regsvr.cpp)
target_link_libraries(regsvr PRIVATE tq_com ${CMAKE_DL_LIBS})
install(TARGETS regsvr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Helpers for tests that need servers registered in a registry store of their
# own: test_support/server_registration.h runs regsvr with TQ_REGISTRY_DIR
# pointed at it.
add_library(tq_com_testing INTERFACE)
target_link_libraries(tq_com_testing INTERFACE tq_test_support)
target_compile_definitions(tq_com_testing INTERFACE TQ_REGSVR_PATH="$<TARGET_FILE:regsvr>")

# tq_register_server(<test target> <server target>...): the test target gets
# regsvr and the servers built first, and for each server the definition
# TQ_SERVER_PATH_<SERVER TARGET IN UPPER CASE>="<path of its library>".
function(tq_register_server test_target)
  target_link_libraries(${test_target} PRIVATE tq_com_testing)
  add_dependencies(${test_target} regsvr ${ARGN})
  foreach(server IN LISTS ARGN)
    string(TOUPPER "${server}" upper)
    string(MAKE_C_IDENTIFIER "${upper}" name)
    target_compile_definitions(${test_target} PRIVATE
      TQ_SERVER_PATH_${name}="$<TARGET_FILE:${server}>")
  endforeach()
endfunction()

add_library(tq_test_server MODULE tests/automation/test_server.cpp)
target_link_libraries(tq_test_server PRIVATE tq_com)
set_target_properties(tq_test_server PROPERTIES PREFIX "")

tq_add_gtest(com_automation_tests SOURCES
  tests/automation/dispatch_tests.cpp
  tests/automation/dispatch_argument_tests.cpp
  tests/automation/dispatch_check_tests.cpp
  tests/automation/connection_point_tests.cpp
  tests/automation/enum_variant_tests.cpp
  tests/automation/object_helpers_tests.cpp
  tests/automation/object_tests.cpp
  tests/automation/embedded_tests.cpp
  tests/automation/exception_tests.cpp
  tests/automation/creation_tests.cpp
  LIBS tq_com tq_registry)
tq_register_server(com_automation_tests tq_test_server)
