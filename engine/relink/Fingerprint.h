#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace qn
{
// What tells a pad's file from another of the same name, cheaply: its size, a hash of its
// first and last 64 KiB, and the length it decodes to. Sessions and presets keep it beside the
// file's path, so that a file found elsewhere can be recognised as the very same one.
// Pure functions and values: any thread but the audio thread.
struct Fingerprint
{
    // The share of each end of the file that the hash covers.
    static constexpr int64_t edgeBytes = 64 * 1024;

    int64_t bytes = -1;
    uint64_t edges = 0;
    // Frames decoded at the file's own rate; negative until the file has been decoded.
    int64_t frames = -1;

    // The same file's bytes, as far as the print can tell without decoding: same size and
    // same edges, and the same decoded length where both know one.
    bool sameFile (const Fingerprint& other) const
    {
        return bytes == other.bytes && edges == other.edges
               && (frames < 0 || other.frames < 0 || frames == other.frames);
    }
    bool operator== (const Fingerprint& o) const { return bytes == o.bytes && edges == o.edges && frames == o.frames; }
};

// The print of a file's bytes as they are now (its frames still unknown); none when it
// cannot be read or is no plain file (a folder, a named pipe, a device).
std::optional<Fingerprint> fingerprintOfFile (const juce::File& file);

// The hash of a file's edges from its bytes: all of a short file, else the first and the last
// edgeBytes. Exposed for the tests' own check.
uint64_t edgeHash (const void* first, size_t firstSize, const void* last, size_t lastSize, int64_t totalBytes);

// As sessions and presets keep it: "<bytes> <16 hex digits> <frames>". Reading is strict:
// anything else (a missing part, a sign, a letter out of place, extra text) gives none.
juce::String fingerprintText (const Fingerprint& print);
std::optional<Fingerprint> readFingerprint (const juce::String& text);
} // namespace qn
