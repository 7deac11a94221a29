// The process's resident memory and its peak, read from the kernel (Linux), for the benchmarks
// that report what their work adds. Read with plain stdio, so that reading allocates next to
// nothing of what it measures.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kc::bench {

// Resident memory in kilobytes: "VmRSS:" now, or "VmHWM:", the peak since the last reset; 0 where
// the kernel does not say.
inline long memoryKB(const char* field)
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    long value = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, field, length) == 0) {
            value = std::atol(line + length);
            break;
        }
    }
    std::fclose(file);
    return value;
}

// Starts a new peak from the present resident size ("5" to clear_refs); false where it could not.
inline bool resetPeak()
{
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (!file)
        return false;
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

} // namespace kc::bench
