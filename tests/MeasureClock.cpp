#include "MeasureClock.h"

#include <atomic>
#include <cmath>

#include "engine/shared/SharedFiles.h"

namespace qn::test
{
namespace
{
// One clock for all rigs: a new rig's first block sets it back to that rig's base.
std::atomic<int64_t> now { 0 };

int64_t testClock() noexcept
{
    return now.load();
}

qn::SharedAccess linksWithTestClock (MeasureRig::Table table)
{
    // A copy, so the changes below stay with this rig.
    auto links = qn::SharedAccess::shared();
    links.clock = testClock;
    if (table == MeasureRig::Table::none)
        links.measure = nullptr;
    return links;
}
} // namespace

MeasureRig::MeasureRig (double r, int block, Table table)
    : harness (block, r, linksWithTestClock (table)), rate (r), base (1'000'000'000'000)
{
}

MeasureRig::~MeasureRig() = default;

int64_t MeasureRig::timeOfFrame (int64_t frame) const
{
    // Computed from the total frame count, so rounding never accumulates: frame 480 at 48 kHz is
    // base + 10,000,000 ns.
    return base + (int64_t) std::llround ((double) frame / rate * 1e9);
}

void MeasureRig::request()
{
    processor().commands().send (qn::ShowCommand::measure());
    requestFrame = framesDone;
}

void MeasureRig::runFrames (int64_t frames)
{
    // Rounds up to whole blocks: 500 frames in blocks of 480 run 960.
    for (int64_t done = 0; done < frames; done += harness.block)
    {
        now = timeOfFrame (framesDone);
        harness.run (harness.block);
        framesDone += harness.block;
    }
}

void MeasureRig::requestAndRun (int64_t frames)
{
    request();
    runFrames (frames);
}

int64_t MeasureRig::firstSpeakerFrame() const
{
    for (size_t i = 0; i < speakerLeft().size(); ++i)
        if (speakerLeft()[i] != 0.0f)
            return (int64_t) i;
    return -1;
}

int64_t MeasureRig::lastSpeakerFrameBefore (int64_t frame) const
{
    // The test decrements before the body, so the search starts at frame - 1 and excludes `frame`
    // itself.
    for (auto i = std::min ((int64_t) speakerLeft().size(), frame); i-- > 0;)
        if (speakerLeft()[(size_t) i] != 0.0f)
            return i;
    return -1;
}

int MeasureRig::clickCount() const
{
    int clicks = 0;
    int64_t last = -100000;
    for (size_t i = 0; i < speakerLeft().size(); ++i)
    {
        if (speakerLeft()[i] == 0.0f)
            continue;
        // Zero crossings inside a click leave short gaps; only more than 4800 frames since the
        // last non-zero sample begins another.
        if ((int64_t) i - last > 4800)
            ++clicks;
        last = (int64_t) i;
    }
    return clicks;
}
juce::String MeasureRig::hearWithListener (const juce::String& listenerProgram, int latencyFrames)
{
    // What the microphone heard: the Speaker output, later by the room's latency.
    TempFolder temp;
    const auto recording = temp.file ("heard.raw");
    {
        juce::FileOutputStream out (recording);
        if (! out.openedOk())
            return "cannot write the recording";
        const std::vector<float> silence ((size_t) latencyFrames, 0.0f);
        out.write (silence.data(), silence.size() * sizeof (float));
        out.write (speakerLeft().data(), speakerLeft().size() * sizeof (float));
    }

    juce::ChildProcess listener;
    const auto table = qn::sharedDir().getChildFile ("measure_v1.bin").getFullPathName();
    if (! listener.start (juce::StringArray { listenerProgram, table, recording.getFullPathName(),
                                              juce::String (rate), juce::String (origin()) }))
        return "cannot start the listener";
    return listener.readAllProcessOutput().trim();
}
} // namespace qn::test
