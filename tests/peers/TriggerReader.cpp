// Reads "trigger_v1.bin" as an automixer would: its own read-only mapping, fields taken at
// their byte offsets. Prints: active <a0> <a1> <a2> <a3> stamp <s0> <s1> <s2> <s3>
#include <cstdint>
#include <cstdio>

#include "MapFile.h"

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <trigger file>\n", argv[0]);
        return 2;
    }
    const auto* bytes = static_cast<const unsigned char*> (mapFile (argv[1], 32, false));
    if (bytes == nullptr)
        return 1;

    std::printf ("active");
    for (int k = 0; k < 4; ++k)
        std::printf (" %d", __atomic_load_n (reinterpret_cast<const int32_t*> (bytes + 4 * k), __ATOMIC_ACQUIRE));
    std::printf (" stamp");
    for (int k = 0; k < 4; ++k)
        std::printf (" %u", __atomic_load_n (reinterpret_cast<const uint32_t*> (bytes + 16 + 4 * k), __ATOMIC_ACQUIRE));
    std::printf ("\n");
    return 0;
}
