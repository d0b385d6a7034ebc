#include "engine/decode/HugePages.h"

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace qn
{
void preferHugePages (juce::AudioBuffer<float>& buffer)
{
   #if defined(__linux__)
    const auto page = (uintptr_t) ::sysconf (_SC_PAGESIZE);
    const auto first = (uintptr_t) buffer.getWritePointer (0);
    const auto end = (uintptr_t) (buffer.getWritePointer (1) + buffer.getNumSamples());
    const auto start = (first + page - 1) & ~(page - 1);
    if (end > start + page)
        ::madvise ((void*) start, (end - start) & ~(page - 1), MADV_HUGEPAGE);
   #else
    juce::ignoreUnused (buffer);
   #endif
}
} // namespace qn
