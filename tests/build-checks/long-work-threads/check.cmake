# Long work must never go to Qt's global thread pool: Qt's raster painting splits fills and
# picture scaling onto that pool and waits for them on the UI thread, so a long job there freezes
# the window. Every QtConcurrent call names its pool first (WorkerThreads or another pool of our
# own, reached through a function whose name ends in "pool" or "Pool"); no continuation is
# launched asynchronously (QtFuture::Launch::Async runs it on Qt's pool); QtConcurrent's names are
# never brought in unqualified; and nothing reaches for the global pool but WorkerThreads, which
# gives it its threads at start-up.
#
# Run with -DKC_SOURCE_DIR=<root> to check the project's sources (the core, the application, the
# tools and the benchmarks), or with -DKC_CHECK_FILES=<files> to check those files only.
if(DEFINED KC_CHECK_FILES)
  set(sources ${KC_CHECK_FILES})
else()
  set(patterns "")
  foreach(tree LaserCore app tools benchmarks)
    list(APPEND patterns "${KC_SOURCE_DIR}/${tree}/*.cpp" "${KC_SOURCE_DIR}/${tree}/*.h")
  endforeach()
  file(GLOB_RECURSE sources ${patterns})
endif()

set(poolFirst "QtConcurrent::[A-Za-z]+[ \n]*\\([ \n]*&[ \n]*([A-Za-z_][A-Za-z0-9_]*::)*[A-Za-z0-9_]*[pP]ool[ \n]*\\([ \n]*\\)[ \n]*,")
set(found "")
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  # Comments may name the functions they avoid.
  string(REGEX REPLACE "//[^\n]*" "" code "${text}")
  set(offending FALSE)
  # Every call into QtConcurrent must be one that names its pool first.
  string(REGEX MATCHALL "QtConcurrent::[A-Za-z]+[ \n]*\\(" calls "${code}")
  string(REGEX MATCHALL "${poolFirst}" callsOnAPool "${code}")
  list(LENGTH calls callCount)
  list(LENGTH callsOnAPool onAPoolCount)
  if(NOT callCount EQUAL onAPoolCount)
    set(offending TRUE)
  endif()
  if(code MATCHES "QtFuture::Launch::Async" OR code MATCHES "using[ \n]+(namespace[ \n]+)?QtConcurrent")
    set(offending TRUE)
  endif()
  if(code MATCHES "QThreadPool::globalInstance" AND NOT source MATCHES "/LaserCore/base/WorkerThreads\\.cpp$")
    set(offending TRUE)
  endif()
  if(offending)
    if(DEFINED KC_SOURCE_DIR)
      file(RELATIVE_PATH shown "${KC_SOURCE_DIR}" "${source}")
    else()
      set(shown "${source}")
    endif()
    list(APPEND found "${shown}")
  endif()
endforeach()
if(found)
  list(JOIN found "\n  " listed)
  message(FATAL_ERROR "Long work on Qt's global thread pool in:\n  ${listed}")
endif()
message(STATUS "No long work on Qt's global thread pool")
