#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kc {

// Hands the memory a stopped or refused piece of work freed back to the system: the allocator
// keeps freed memory for the process otherwise, and an import or a sweep near its budget may have
// used a gigabyte of it.
inline void giveBackMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace kc
