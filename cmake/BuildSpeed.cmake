# Build speed: precompiled headers and unity builds by folder.
#
# Precompiled headers. Every library and test executable starts from one of four header sets
# (core, model, views; the tests add GoogleTest). A library compiles its own; the tests of a group
# reuse one compiled by a small object library of that group (REUSE_FROM), so the headers are
# compiled once per group instead of once per test. GCC takes a precompiled header only when the
# compile flags match; where they do not it reads the headers normally, so the result never
# depends on it.
#
# Unity builds. The sources of one folder of a target are compiled together as one translation
# unit (UNITY_GROUP = the folder), so a new file joins its folder's unit without any edit here.
# Names in anonymous namespaces and `static` names are shared by the files of one folder: give
# them distinct names, or list a file that cannot share in kc_unity_exclusions below (it is then
# compiled on its own). KC_UNITY_BUILD=OFF switches unity builds off.

option(KC_UNITY_BUILD "Compile the sources of a folder together (unity build)" ON)
option(KC_PRECOMPILED_HEADERS "Precompile the common headers" ON)

# Files (paths from the repository root) compiled on their own even in a unity build.
set(kc_unity_exclusions
  LaserCore/machine/GrblSettings.cpp
  LaserCore/vector/NestingMask.cpp
  app/model/core/DBusKeepAwake.cpp
  app/model/editing/ShapeJobs.cpp
  app/model/editing/StackedSheets.cpp
  app/model/machine/MachineConnect.cpp
  app/model/machine/MachineFrameRun.cpp
  app/ui/editing/FitToMaterialPanel.cpp
  app/ui/editing/PackPiecesView.cpp
  app/ui/editing/SheetsSection.cpp
  app/ui/startup/WhatsNewSheet.cpp
  tests/core/designs/StarterLayersTest.cpp
  tests/core/imaging/ISNetBackgroundSessionTest.cpp
  tests/core/imaging/JpegRowsTest.cpp
  tests/core/profiles/ModulePresetsTest.cpp
  tests/core/svg/SVGDashTest.cpp
  tests/core/svg/SVGFixturesTest.cpp
  tests/core/text/TextOutlinesTest.cpp
  tests/core/vector/PathOpsTest.cpp
  tests/core/vector/StencilTest.cpp
  tests/model/designs/StarterDesignsTest.cpp
  tests/model/editing/SVGImportTest.cpp
  tests/model/machine/JobRunTest.cpp
  tests/model/machine/StopTest.cpp
  tests/model/photo/PhotoRecordsTest.cpp
  tests/ui/machine/MachinePanelsTest.cpp
  tests/ui/shell/WindowPresentationsTest.cpp
)

set(kc_pch_core
  <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <functional> <limits> <map> <memory>
  <numbers> <optional> <set> <stop_token> <string> <string_view> <unordered_map> <utility>
  <variant> <vector>
  <QByteArray> <QBuffer> <QFile> <QHash> <QImage> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QObject> <QPainter> <QPainterPath> <QPointer> <QString> <QStringList> <QTimer> <QUuid>
  <QFuture>
  <qcoro/qcorotask.h>
  "${CMAKE_SOURCE_DIR}/LaserCore/geometry/Polyline.h"
  "${CMAKE_SOURCE_DIR}/LaserCore/document/Document.h")
set(kc_pch_model ${kc_pch_core}
  "${CMAKE_SOURCE_DIR}/app/model/core/AppModel.h"
  "${CMAKE_SOURCE_DIR}/app/model/editing/Selection.h")
set(kc_pch_ui ${kc_pch_model}
  <QWidget> <QLabel> <QPushButton> <QToolButton> <QLineEdit> <QBoxLayout> <QMessageBox>
  "${CMAKE_SOURCE_DIR}/app/ui/shell/Icons.h")
set(kc_pch_test <gtest/gtest.h> <gmock/gmock.h>)

# kc_precompile(<target> <core|model|ui> [TEST]): the target compiles its own precompiled header
# of that set (with GoogleTest's headers for TEST).
function(kc_precompile target set)
  if(NOT KC_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers ${kc_pch_${set}})
  if(ARGN STREQUAL "TEST")
    list(APPEND headers ${kc_pch_test})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# kc_precompile_reuse(<target> <from>): the target uses the precompiled header of <from>.
function(kc_precompile_reuse target from)
  if(KC_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# kc_unity_by_folder(<target>): the target's sources of one folder form one unity unit.
function(kc_unity_by_folder target)
  if(NOT KC_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${source}")
    if(relative IN_LIST kc_unity_exclusions)
      continue()
    endif()
    get_filename_component(folder "${relative}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" group)
    set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${group}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A type of an anonymous namespace inside a coroutine's frame is fine in a file of its own; in a
  # unity unit the file counts as included and GCC would warn about it.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
