# Precompiled headers. Parsing the Qt headers is most of the work of every
# widget unit, so each tree compiles them once per header set and the targets
# with the same compiler flags share the result. Loading the PCH costs about
# 2.5 s of processor time per unit (it is some 200 MB), so it pays only where
# a unit parses Qt: not for the Google Test units (their time goes into the
# tests' own code; measured, no gain) and not for empty generated units.
# Only library headers go in here, never the project's own: a change to a
# project header must not rebuild every unit, and the PCH must not hide an
# include a unit forgot (a tree configured with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them and shows that).

# The widget units of common/ and tresafe/: the headers that several of them
# include, not the whole module headers (a larger PCH costs every unit that
# loads it).
set(TR_PCH_WIDGETS
  <algorithm> <functional> <memory> <optional> <string> <vector>
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QCoreApplication> <QDialog> <QFile>
  <QFileInfo> <QFrame> <QGridLayout> <QGuiApplication> <QHBoxLayout> <QHeaderView>
  <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMimeData> <QMouseEvent> <QObject> <QPainter>
  <QPointer> <QPushButton> <QScreen> <QSplitter> <QString> <QStringList> <QStyle>
  <QTimer> <QToolButton> <QTreeView> <QVBoxLayout> <QWidget>)

# Qt Test units: the widget set plus the test module (most of them include
# <QtTest> whole).
set(TR_PCH_QTEST ${TR_PCH_WIDGETS} <QtTest> <QClipboard> <QTemporaryDir>)

# tr_pch_owner(<name> <headers> <libraries...>): an object library that only
# compiles the headers, for targets to share with
# target_precompile_headers(<target> REUSE_FROM <name>). It links the same
# libraries as its users, so that the compiler flags (which must match for GCC
# to accept the PCH) are the same.
function(tr_pch_owner name headers)
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Compiles only the precompiled header of its users.\n")
  endif()
  add_library(${name} OBJECT ${stub})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_link_libraries(${name} PRIVATE ${ARGN})
  # CMake builds a target's PCH only when one of its units uses it, so the
  # stub does (one load, 2.5 s).
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# tr_skip_pch_for_empty_moc(<target>): a target whose classes are all moc'ed
# through "#include <name>.moc" in their own sources gets an empty
# mocs_compilation.cpp from AUTOMOC; loading the PCH for it would cost more
# than the unit.
function(tr_skip_pch_for_empty_moc target)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
