# Clients of the engine library TQRv40Comm as its users have them: the example and the
# benchmark. Each loads the library by name (both families' libraries export
# CreateZelkaPort).
set(_tq_rv40_dir ${CMAKE_CURRENT_LIST_DIR})
if(NOT TARGET TQRv40Comm OR NOT TARGET tq_simulator)
  return()
endif()

add_executable(rv40_probe ${_tq_rv40_dir}/examples/rv40_probe.cpp)
target_include_directories(rv40_probe PRIVATE ${_tq_rv40_dir}/include)
target_link_libraries(rv40_probe PRIVATE tq_line_protocol tq_com tq_registry ${CMAKE_DL_LIBS})
add_dependencies(rv40_probe TQRv40Comm)

tq_add_benchmark(rv40_engine_bench
  SOURCES ${_tq_rv40_dir}/bench/rv40_engine_bench.cpp
  LIBS tq_simulator tq_line_protocol tq_com ${CMAKE_DL_LIBS})
if(TARGET rv40_engine_bench)
  target_include_directories(rv40_engine_bench PRIVATE ${_tq_rv40_dir}/include)
  add_dependencies(rv40_engine_bench TQRv40Comm ampsim)
endif()
