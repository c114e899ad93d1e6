# Precompiled headers. Parsing the Qt and Google Test headers is most of the
# work of every widget and test unit, so each tree compiles them once per
# header set and the targets with the same compiler flags share the result.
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

# Google Test units of the store, health and tresinfo.
set(TR_PCH_GTEST
  <gtest/gtest.h> <gmock/gmock.h>
  <cstdlib> <cstring> <filesystem> <fstream> <functional> <memory> <sstream> <string> <vector>)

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
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()
