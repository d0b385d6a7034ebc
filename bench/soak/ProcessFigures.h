#pragma once

#include <cstdint>

namespace qn::soak
{
// What the process holds, read from /proc: resident memory, open descriptors and threads.
struct ProcessFigures
{
    int64_t residentBytes = 0;
    int openFiles = 0;
    int threads = 0;

    static ProcessFigures now();
};
} // namespace qn::soak
