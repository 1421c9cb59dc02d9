# The port engine of the first family: the shared library TQZelkaCommMgr, which exports
# CreateZelkaPort and nothing else (the second family's engine has classes of the same
# names in the same process).
set(_tq_engine_dir ${CMAKE_CURRENT_LIST_DIR})
# Both engine libraries export CreateZelkaPort only, checked by the same test.
set(TQ_ENGINE_EXPORTS_MAP ${_tq_engine_dir}/src/engine/exports.map CACHE INTERNAL "")
set(TQ_ENGINE_EXPORTS_CHECK ${_tq_engine_dir}/tests/engine/exports_check.cmake CACHE INTERNAL "")

add_library(tq_zelka_engine STATIC
  ${_tq_engine_dir}/src/engine/callbacks.cpp
  ${_tq_engine_dir}/src/engine/command_text.cpp
  ${_tq_engine_dir}/src/engine/discovery.cpp
  ${_tq_engine_dir}/src/engine/initialisation.cpp
  ${_tq_engine_dir}/src/engine/monitoring.cpp
  ${_tq_engine_dir}/src/engine/poll.cpp
  ${_tq_engine_dir}/src/engine/worker_loop.cpp
  ${_tq_engine_dir}/src/engine/zelka_mgr.cpp)
target_include_directories(tq_zelka_engine PUBLIC ${_tq_engine_dir}/include
                                           PRIVATE ${_tq_engine_dir}/src ${_tq_engine_dir}/src/engine)
target_link_libraries(tq_zelka_engine PUBLIC tq_zelka_protocol tq_link_core tq_serial tq_com
                                             Threads::Threads)
set_target_properties(tq_zelka_engine PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(TQZelkaCommMgr SHARED ${_tq_engine_dir}/src/engine/create_port.cpp)
target_link_libraries(TQZelkaCommMgr PRIVATE tq_zelka_engine PUBLIC tq_com)
target_include_directories(TQZelkaCommMgr PUBLIC ${_tq_engine_dir}/include
                                          PRIVATE ${_tq_engine_dir}/src ${_tq_engine_dir}/src/engine)
target_link_options(TQZelkaCommMgr PRIVATE
  -Wl,--version-script=${_tq_engine_dir}/src/engine/exports.map -Wl,--no-undefined)
set_target_properties(TQZelkaCommMgr PROPERTIES
  LINK_DEPENDS ${_tq_engine_dir}/src/engine/exports.map)
install(TARGETS TQZelkaCommMgr LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

add_executable(zelka_probe ${_tq_engine_dir}/examples/zelka_probe.cpp)
target_link_libraries(zelka_probe PRIVATE TQZelkaCommMgr tq_com tq_registry)

if(TARGET tq_simulator)
  tq_add_benchmark(zelka_engine_bench
    SOURCES ${_tq_engine_dir}/bench/engine_bench.cpp
    LIBS TQZelkaCommMgr tq_zelka_protocol tq_simulator tq_com)
  target_include_directories(zelka_engine_bench PRIVATE ${_tq_engine_dir}/src)
endif()
