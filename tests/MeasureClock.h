#pragma once

#include "Fixtures.h"

namespace qn::test
{
// A processor whose steady clock is a seam of the test: each block starts exactly when its
// first frame is due, so the clock estimate and every click time are known to the nanosecond.
class MeasureRig
{
public:
    // The shared measure table, or none, as when the shared file cannot be mapped.
    enum class Table { shared, none };

    explicit MeasureRig (double rate = 48000.0, int block = 480, Table table = Table::shared);
    ~MeasureRig();

    qn::PadsProcessor& processor() { return harness.processor; }
    void setParameter (const juce::String& id, float value) { harness.setParameter (id, value); }

    void request();
    void runFrames (int64_t frames);
    void requestAndRun (int64_t frames);

    // The clock's time of a frame counted since prepareToPlay.
    int64_t timeOfFrame (int64_t frame) const;
    int64_t origin() const { return base; }

    const std::vector<float>& speakerLeft() const { return harness.speakerLeft; }
    const std::vector<float>& speakerRight() const { return harness.speakerRight; }
    const std::vector<float>& mainLeft() const { return harness.mainLeft; }
    int64_t firstSpeakerFrame() const;
    int64_t lastSpeakerFrameBefore (int64_t frame) const;
    int clickCount() const;

    // Plays what the Speaker output gave, `latencyFrames` later, to the listener program,
    // which writes its detections into the shared table. Returns what the listener said.
    juce::String hearWithListener (const juce::String& listenerProgram, int latencyFrames);

    int64_t requestFrame = -1;

private:
    Harness harness;
    double rate;
    int64_t base;
    int64_t framesDone = 0;
};
} // namespace qn::test
