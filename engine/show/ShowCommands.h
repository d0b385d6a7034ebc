#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

#include "engine/measure/ClickMeasurement.h"
#include "engine/show/PadSettings.h"
#include "engine/pads/Pages.h"
#include "engine/show/ShowCommand.h"

namespace qn
{
// Where every input's commands become the audio thread's requests (the voices', the
// measurement's), the pads' level changes and the page shown. send: any thread, never blocks. The requests are
// carried out at the next block, in the order sent. A level is set on the message thread, the
// last one of a burst only, so that a flood of levels costs the message thread one pass.
class ShowCommands : private juce::AsyncUpdater
{
public:
    ShowCommands (Voices& voices, ClickMeasurement& measurement, PadSettings& settings, Pages& pages);
    ~ShowCommands() override;

    // A command for a pad out of range does nothing.
    void send (const ShowCommand& command);

private:
    void handleAsyncUpdate() override;

    Voices& voices;
    ClickMeasurement& measurement;
    PadSettings& settings;
    Pages& pages;
    // The level each pad is to take, NaN for none.
    std::array<std::atomic<float>, numPads> levels;
};
} // namespace qn
