# Writes a desktop entry at install time, with the program's path under the prefix the
# installation actually goes to. Expects TQ_DESKTOP_TEMPLATE, TQ_DESKTOP_PROGRAM (the
# executable's name), TQ_DESKTOP_FILE (the entry's file name) and TQ_BINDIR (relative to the
# prefix, or absolute).
if(IS_ABSOLUTE "${TQ_BINDIR}")
  set(_program "${TQ_BINDIR}/${TQ_DESKTOP_PROGRAM}")
else()
  set(_program "${CMAKE_INSTALL_PREFIX}/${TQ_BINDIR}/${TQ_DESKTOP_PROGRAM}")
endif()
# Exec takes a literal percent sign doubled. A quoted argument of Exec escapes the double quote, the back quote, the dollar sign and
# the backslash with a backslash; the entry's own escape rule then doubles every backslash.
string(REPLACE "%" "%%" _quoted "${_program}")
string(REPLACE "\\" "\\\\" _quoted "${_quoted}")
foreach(_char "\"" "`" "$")
  string(REPLACE "${_char}" "\\${_char}" _quoted "${_quoted}")
endforeach()
string(REPLACE "\\" "\\\\" _quoted "${_quoted}")
set(TQ_DESKTOP_EXEC "\"${_quoted}\"")
string(REPLACE "\\" "\\\\" TQ_DESKTOP_TRY_EXEC "${_program}")
set(_folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications")
configure_file("${TQ_DESKTOP_TEMPLATE}" "${_folder}/${TQ_DESKTOP_FILE}" @ONLY)
message(STATUS "Installing: ${_folder}/${TQ_DESKTOP_FILE}")
