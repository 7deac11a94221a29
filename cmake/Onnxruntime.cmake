# onnxruntime, the runtime the background remover's network runs on, as the imported target
# Onnxruntime::Onnxruntime. Debian packages no onnxruntime: scripts/fetch-onnxruntime (run by
# scripts/bootstrap) unpacks the official Linux x64 library and its headers into
# build/onnxruntime after checking the package's digest. A fresh tree without it runs that script
# once here, so configuring straight after a clone works too.
set(KC_ONNXRUNTIME_DIR "${CMAKE_SOURCE_DIR}/build/onnxruntime" CACHE PATH
  "Folder holding onnxruntime's include/ and lib/ (made by scripts/fetch-onnxruntime)")

set(kc_onnxruntime_library "${KC_ONNXRUNTIME_DIR}/lib/libonnxruntime.so.1")
set(kc_onnxruntime_header "${KC_ONNXRUNTIME_DIR}/include/onnxruntime_cxx_api.h")

if(NOT EXISTS "${kc_onnxruntime_library}" OR NOT EXISTS "${kc_onnxruntime_header}")
  message(STATUS "onnxruntime is not in ${KC_ONNXRUNTIME_DIR} yet: running scripts/fetch-onnxruntime")
  execute_process(
    COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/fetch-onnxruntime"
    RESULT_VARIABLE kc_onnxruntime_fetched)
  if(NOT kc_onnxruntime_fetched EQUAL 0 OR NOT EXISTS "${kc_onnxruntime_library}")
    message(FATAL_ERROR "onnxruntime is missing from ${KC_ONNXRUNTIME_DIR}. "
      "Run scripts/bootstrap (or scripts/fetch-onnxruntime) and configure again.")
  endif()
endif()

add_library(Onnxruntime::Onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(Onnxruntime::Onnxruntime PROPERTIES
  IMPORTED_LOCATION "${kc_onnxruntime_library}"
  IMPORTED_SONAME "libonnxruntime.so.1"
  INTERFACE_INCLUDE_DIRECTORIES "${KC_ONNXRUNTIME_DIR}/include"
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${KC_ONNXRUNTIME_DIR}/include")

# Programs built here find the library through their build RPATH (CMake adds its folder). The
# installed program keeps it in a private folder beside its own and finds it from there.
include(GNUInstallDirs)
set(KC_ONNXRUNTIME_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/kestrelcut")

# Installs the runtime (library, link and licence) and points `program` at it.
function(kc_install_onnxruntime_for program)
  file(RELATIVE_PATH from_bin "/${CMAKE_INSTALL_BINDIR}" "/${KC_ONNXRUNTIME_INSTALL_DIR}")
  set_property(TARGET ${program} APPEND PROPERTY INSTALL_RPATH "\$ORIGIN/${from_bin}")
  install(FILES "${KC_ONNXRUNTIME_DIR}/lib/libonnxruntime.so" "${KC_ONNXRUNTIME_DIR}/lib/libonnxruntime.so.1"
    DESTINATION ${KC_ONNXRUNTIME_INSTALL_DIR})
  install(FILES "${KC_ONNXRUNTIME_DIR}/LICENSE"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrelcut RENAME onnxruntime-LICENSE)
endfunction()
