#pragma once

#include "LaserCore/base/WorkerThreads.h"

#include <memory>
#include <tuple>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kc {

// Hands the memory a stopped or refused piece of work freed back to the system: the allocator
// keeps freed memory for the process otherwise, and an import or a sweep near its budget may have
// used a gigabyte of it. The system takes the pages back one by one, which costs about a quarter
// of a second of CPU for a few hundred megabytes.
inline void giveBackMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// As giveBackMemory, later and elsewhere: `leftovers` (a stopped job's result, say) are dropped
// and the memory given back on one of the worker threads, as a job of its own. For a stop, whose
// worker should end and whose "Stopped" should be said without waiting for the system to take
// the pages back, and whose leftovers would hold up the window's thread while they are freed.
// Each stop hands its own job over, so the memory of stops in a row never adds up.
template <typename... Leftovers>
void giveBackMemoryLater(Leftovers... leftovers)
{
    auto held = std::make_shared<std::tuple<Leftovers...>>(std::move(leftovers)...);
    WorkerThreads::run([held = std::move(held)]() mutable {
        held.reset(); // the last owner: the leftovers go here, before the memory is given back
        giveBackMemory();
    });
}

} // namespace kc
