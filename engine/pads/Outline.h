#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace qn
{
// A sound's outline for drawing its waveform: the largest magnitude of either channel in each
// of `columns` equal stretches of it, from the first frame to the last. Its stretches follow
// the sound's length, not its rate: a sound converted to another rate keeps its outline.
struct Outline
{
    static constexpr int columns = 1024;
    std::array<float, columns> peaks {};
};

// Builds an outline from a sound's frames given in order, a stretch at a time. Any thread.
class OutlineBuilder
{
public:
    explicit OutlineBuilder (int64_t totalFrames) noexcept : total (totalFrames > 0 ? totalFrames : 1) {}
    void add (const float* left, const float* right, int frames) noexcept;
    const Outline& outline() const noexcept { return made; }

private:
    Outline made;
    int64_t total;
    int64_t at = 0;
};

// A sound's outline, made once (at its load, or just after it for a long file read from
// disk), perhaps after its sample was published. Written once by whoever makes it (a loader
// thread; a second writer leaves it as the first made it); read on the message thread.
class SampleOutline
{
public:
    void set (const Outline& made) noexcept
    {
        if (claimed.exchange (true, std::memory_order_acq_rel))
            return;
        outline = made;
        ready.store (true, std::memory_order_release);
    }
    // False while it is still to come.
    bool get (Outline& out) const noexcept
    {
        if (! ready.load (std::memory_order_acquire))
            return false;
        out = outline;
        return true;
    }
    bool isReady() const noexcept { return ready.load (std::memory_order_acquire); }

private:
    Outline outline;
    std::atomic<bool> claimed { false };
    std::atomic<bool> ready { false };
};
} // namespace qn
