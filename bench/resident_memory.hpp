#pragma once
// The process's resident memory, as the benchmarks that print memory figures read it.

#include <fstream>
#include <unistd.h>

namespace bench {

/// Resident set size in KiB: the pages of the process that are in memory now.
inline long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long total = 0, resident = 0;
    statm >> total >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace bench
