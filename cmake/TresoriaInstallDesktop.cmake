# Runs at install time (see TresoriaInstall.cmake): writes the desktop entry
# with the installed program's path and installs it.
if(IS_ABSOLUTE "${TR_BINDIR}")
  set(_program "${TR_BINDIR}/tresafe")
else()
  set(_program "${CMAKE_INSTALL_PREFIX}/${TR_BINDIR}/tresafe")
endif()
# Quoted as the desktop entry format asks: inside the quotes ", `, $ and \ get
# a backslash, the entry file escapes each backslash once more, and "%" would
# start a field code.
string(REPLACE "\\" "\\\\" _quoted "${_program}")
string(REPLACE "\"" "\\\"" _quoted "${_quoted}")
string(REPLACE "`" "\\`" _quoted "${_quoted}")
string(REPLACE "$" "\\$" _quoted "${_quoted}")
string(REPLACE "\\" "\\\\" _quoted "${_quoted}")
string(REPLACE "%" "%%" _quoted "${_quoted}")
set(EXEC "\"${_quoted}\" %f")
configure_file("${TR_TEMPLATE}" "${TR_WORKDIR}/tresafe.desktop" @ONLY)
file(INSTALL "${TR_WORKDIR}/tresafe.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${TR_DATADIR}/applications")
