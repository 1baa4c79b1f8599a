// The process's resident memory, read from /proc: what benchmarks print as
// bytes per object and as peak memory beside their peers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

// Resident bytes now (0 when /proc cannot be read).
inline int64_t ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// The most resident bytes the process has had (VmHWM).
inline int64_t PeakResidentBytes()
{
    int64_t kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            if (std::strncmp(line, "VmHWM:", 6) == 0) {
                kb = std::atoll(line + 6);
                break;
            }
        }
        std::fclose(f);
    }
    return kb * 1024;
}
