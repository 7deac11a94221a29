# No library of the project may define the program's allocation functions (every form of global
# operator new, new[], delete and delete[]). Replacing them reaches into every program that links
# the library: the sanitizers' check that memory is freed with the form it was allocated with
# switches off, and a library's private behaviour becomes the whole program's.
#
# Run with -DKC_NM=<nm> -DKC_LIBRARIES=<library files separated by |>.
string(REPLACE "|" ";" libraries "${KC_LIBRARIES}")
set(found "")
foreach(library IN LISTS libraries)
  execute_process(COMMAND ${KC_NM} --defined-only --no-sort "${library}"
    OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "nm could not read ${library}: ${errors}")
  endif()
  # Global operator new and delete are the only names mangled as _Znw, _Zna, _Zdl and _Zda.
  string(REGEX MATCHALL "[ \t][TtWwVv][ \t]+_Z(nw|na|dl|da)[A-Za-z0-9_]*" definitions "${symbols}")
  foreach(definition IN LISTS definitions)
    string(REGEX REPLACE "^[ \t][TtWwVv][ \t]+" "" name "${definition}")
    # Placement new and delete (on a given address) are inline functions of <new>, which every
    # object that uses them carries; a program cannot replace them.
    if(name MATCHES "^_Z(nw|na)mPv$" OR name MATCHES "^_Z(dl|da)PvS_$")
      continue()
    endif()
    get_filename_component(shown "${library}" NAME)
    list(APPEND found "${shown}: ${name}")
  endforeach()
endforeach()
if(found)
  list(REMOVE_DUPLICATES found)
  list(JOIN found "\n  " listed)
  message(FATAL_ERROR "A library of the project defines the program's allocation functions:\n  ${listed}")
endif()
list(LENGTH libraries count)
message(STATUS "No allocation functions defined in ${count} libraries")
