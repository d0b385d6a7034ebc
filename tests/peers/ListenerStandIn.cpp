// A stand-in for the measurement listener on the microphone side. It maps "measure_v1.bin"
// by its byte offsets, takes what the microphone heard (mono 32-bit float samples, the first
// of them heard at <t0> nanoseconds on the shared monotonic clock), finds the clicks and
// appends one entry per click for the table's current run.
//
// usage: listener_standin <table> <recording> <sample rate> <t0 ns>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MapFile.h"

namespace
{
constexpr float threshold = 0.01f;
constexpr long quietGap = 4800;  // 100 ms at 48 kHz: a new burst after this much quiet

template <typename T>
T* field (unsigned char* table, size_t offset)
{
    return reinterpret_cast<T*> (table + offset);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: %s <table> <recording> <rate> <t0 ns>\n", argv[0]);
        return 2;
    }
    const double rate = std::atof (argv[3]);
    const long long t0 = std::atoll (argv[4]);

    std::vector<float> heard;
    if (std::FILE* in = std::fopen (argv[2], "rb"))
    {
        float buffer[4096];
        size_t n;
        while ((n = std::fread (buffer, sizeof (float), 4096, in)) > 0)
            heard.insert (heard.end(), buffer, buffer + n);
        std::fclose (in);
    }

    auto* table = static_cast<unsigned char*> (mapFile (argv[1], 1568, true));
    if (table == nullptr)
        return 1;

    const int32_t run = __atomic_load_n (field<int32_t> (table, 0), __ATOMIC_ACQUIRE);

    // Each burst above the threshold is one click; its loudest sample is the click's centre.
    uint32_t click = 0;
    long last = -quietGap - 1;
    long peakAt = -1;
    auto writeEntry = [&] {
        if (peakAt < 0 || click == 0 || click > 5)
            return;
        const int32_t count = __atomic_load_n (field<int32_t> (table, 12), __ATOMIC_ACQUIRE);
        if (count < 0 || count >= 64)
            return;
        unsigned char* entry = table + 16 + 24 * (size_t) count;
        const auto time = (int64_t) (t0 + std::llround ((double) peakAt / rate * 1e9));
        const float level = 20.0f * std::log10 (std::fabs (heard[(size_t) peakAt]));
        __atomic_store_n (field<int32_t> (entry, 0), run, __ATOMIC_RELEASE);
        __atomic_store_n (field<uint32_t> (entry, 4), click, __ATOMIC_RELEASE);
        __atomic_store_n (field<int64_t> (entry, 8), time, __ATOMIC_RELEASE);
        uint32_t levelBits;
        std::memcpy (&levelBits, &level, sizeof levelBits);
        __atomic_store_n (field<uint32_t> (entry, 16), levelBits, __ATOMIC_RELEASE);
        __atomic_store_n (field<int32_t> (table, 12), count + 1, __ATOMIC_RELEASE);
    };

    for (long i = 0; i < (long) heard.size(); ++i)
    {
        if (std::fabs (heard[(size_t) i]) < threshold)
            continue;
        if (i - last > quietGap)
        {
            writeEntry();
            ++click;
            peakAt = i;
        }
        if (std::fabs (heard[(size_t) i]) > std::fabs (heard[(size_t) peakAt]))
            peakAt = i;
        last = i;
    }
    writeEntry();
    std::printf ("%u clicks heard\n", click);
    return 0;
}
