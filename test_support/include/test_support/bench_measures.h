#pragma once

// What the benchmarks measure a model by: wall time and the process's resident memory.

#include <chrono>
#include <fstream>
#include <unistd.h>

namespace tq::test_support {

inline double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

inline long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace tq::test_support
