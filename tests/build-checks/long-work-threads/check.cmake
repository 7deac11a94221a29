# Long work must never go to Qt's global thread pool: Qt's raster painting splits fills and
# picture scaling onto that pool and waits for them on the UI thread, so a long job there freezes
# the window. Every QtConcurrent::run names its pool (WorkerThreads or another pool of our own),
# and nothing outside the tests reaches for the global one. Run with -DKC_SOURCE_DIR=<root>.
file(GLOB_RECURSE sources "${KC_SOURCE_DIR}/LaserCore/*.cpp" "${KC_SOURCE_DIR}/LaserCore/*.h"
  "${KC_SOURCE_DIR}/app/*.cpp" "${KC_SOURCE_DIR}/app/*.h")
set(found "")
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  # Comments may name the functions they avoid.
  string(REGEX REPLACE "//[^\n]*" "" code "${text}")
  if(code MATCHES "QtConcurrent::[A-Za-z]+\\([ \n]*[^& \n]" OR code MATCHES "QThreadPool::globalInstance")
    file(RELATIVE_PATH shown "${KC_SOURCE_DIR}" "${source}")
    list(APPEND found "${shown}")
  endif()
endforeach()
if(found)
  list(JOIN found "\n  " listed)
  message(FATAL_ERROR "Long work on Qt's global thread pool in:\n  ${listed}")
endif()
message(STATUS "No long work on Qt's global thread pool")
