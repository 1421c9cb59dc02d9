# Fails when LIBRARY holds a copy of the engine's answer tables of its own: they live once per
# process, in TABLES, which LIBRARY must need.
foreach(file IN ITEMS ${LIBRARY} ${TABLES})
  execute_process(COMMAND nm -C --defined-only ${file} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${file}")
  endif()
  # The tables are made by the constructor and kept by Instance (inline helpers are code).
  string(FIND "${symbols}" "tq::zelka::CParserTables::Instance()" found)
  if(file STREQUAL LIBRARY AND NOT found EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} holds a copy of the answer tables")
  elseif(file STREQUAL TABLES AND found EQUAL -1)
    message(FATAL_ERROR "${TABLES} holds no answer tables")
  endif()
endforeach()
execute_process(COMMAND readelf -d ${LIBRARY} OUTPUT_VARIABLE dynamic)
get_filename_component(tables_name ${TABLES} NAME)
string(FIND "${dynamic}" "[${tables_name}]" needed)
if(needed EQUAL -1)
  message(FATAL_ERROR "${LIBRARY} does not use ${tables_name}")
endif()
