#include <gtest/gtest.h>

#include "EditorRig.h"

namespace
{
using namespace qn::test;

// Returns the value in the parameter's own units, such as -6 for a gain, and not the 0 to 1 form
// that hosts use.
float value (qn::PadsProcessor& p, const juce::String& id)
{
    return p.parameters().getRawParameterValue (id)->load();
}

// Counts the host-visible writes of each parameter.
struct WriteCounter : juce::AudioProcessorListener
{
    // Listens from construction to destruction, so the processor must outlive the counter.
    explicit WriteCounter (qn::PadsProcessor& p) : processor (p) { processor.addListener (this); }
    ~WriteCounter() override { processor.removeListener (this); }
    // Writes are counted by index, the only name the callback gets; a first write starts from
    // zero.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++writes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Turns the id into the index used above. It searches with find because the map can't grow in
    // a const method; a parameter never written counts as 0. The id must belong to an existing
    // parameter.
    int of (const juce::String& id) const
    {
        const auto* parameter = processor.parameters().getParameter (id);
        const auto found = writes.find (parameter->getParameterIndex());
        return found == writes.end() ? 0 : found->second;
    }
    qn::PadsProcessor& processor;
    std::map<int, int> writes;
};

TEST (EditorControls, ANewWindowAlwaysStartsOnPadOne)
{
    EditorRig rig;
    // Leaves pad 7 selected, so a selection carried over to the new window would show.
    rig.editor->select (6);
    rig.reopen();
    EXPECT_EQ (rig.probe->selectedPad(), 0);
    rig.render();
    EXPECT_EQ (rig.probe->measureNote(), "");
}

TEST (EditorControls, SelectingAnotherPadRebindsWithoutWritingThePreviousPad)
{
    EditorRig rig;
    // Pads 1 and 5 get different settings, so a control still bound to the wrong pad shows a wrong
    // value.
    rig.harness.setParameter (qn::ids::gain (0), -6.0f);
    rig.harness.setParameter (qn::ids::keep (0), 1.0f);
    rig.harness.setParameter (qn::ids::gain (4), -12.0f);
    rig.harness.setParameter (qn::ids::loop (4), 1.0f);
    rig.harness.setParameter (qn::ids::noTrigger (4), 1.0f);
    rig.editor->select (0);

    // Made after the setup, so only writes caused by the selection are counted.
    WriteCounter counter (rig.proc);
    rig.editor->select (4);
    EXPECT_DOUBLE_EQ (rig.probe->gainSlider().getValue(), -12.0);
    EXPECT_FALSE (rig.probe->keepButton().getToggleState());
    EXPECT_TRUE (rig.probe->loopButton().getToggleState());
    EXPECT_TRUE (rig.probe->notrigButton().getToggleState());
    // Counting finds even a write that stores the same value again, which the comparison of values
    // below would miss.
    for (const auto& perPad : qn::ids::perPad)
        EXPECT_EQ (counter.of (perPad (0)), 0) << perPad.prefix;
    EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::gain (0)), -6.0f);
    EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::keep (0)), 1.0f);

    // The controls now act on pad 5 only.
    click (rig.probe->keepButton());
    // The synchronous notification has run before setValue returns, so the parameter can be read
    // right away.
    rig.probe->gainSlider().setValue (-3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::keep (4)), 1.0f);
    EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::gain (4)), -3.0f);
    EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::keep (0)), 1.0f);
    EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::gain (0)), -6.0f);

    // Going back must show pad 1's own gain and leave the -3 just set on pad 5.
    rig.editor->select (0);
    EXPECT_DOUBLE_EQ (rig.probe->gainSlider().getValue(), -6.0);
    EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::gain (4)), -3.0f);
}

TEST (EditorControls, MuteButtonsShowMuteOrTheLevelAndDimTheKnob)
{
    struct Case
    {
        const char* mute;
        const char* level;
        bool main;
    };
    // The same checks run for both outputs, each with a rig of its own so that nothing carries
    // over.
    for (const auto& c : { Case { qn::ids::mainMute, qn::ids::mainOut, true }, Case { qn::ids::speakerMute, qn::ids::speaker, false } })
    {
        EditorRig rig;
        auto& button = c.main ? rig.probe->mainMuteButton() : rig.probe->speakerMuteButton();
        auto& knob = c.main ? rig.probe->mainSlider() : rig.probe->speakerSlider();

        rig.harness.setParameter (c.level, -12.0f);
        rig.tick();
        // The button, the knob and the parameter must all word the level alike, so the text is
        // compared with both sources and not with a fixed string.
        EXPECT_EQ (button.getButtonText(), knob.getTextFromValue (knob.getValue())) << c.mute;
        EXPECT_EQ (button.getButtonText(), rig.proc.parameters().getParameter (c.level)->getCurrentValueAsText()) << c.mute;
        EXPECT_FLOAT_EQ (knob.getAlpha(), 1.0f);

        // Moving the knob shows at the next tick.
        knob.setValue (-20.0, juce::sendNotificationSync);
        rig.tick();
        EXPECT_EQ (button.getButtonText(), knob.getTextFromValue (-20.0)) << c.mute;

        rig.harness.setParameter (c.mute, 1.0f);
        rig.tick();
        EXPECT_EQ (button.getButtonText(), "MUTE");
        EXPECT_TRUE (button.getToggleState());
        // JUCE keeps a component's alpha in 8 bits, so 0.35 is stored as 89 / 255, about 0.349;
        // hence the tolerance.
        EXPECT_NEAR (knob.getAlpha(), 0.35f, 0.005f);

        // Clicking the button unmutes through the parameter.
        click (button);
        rig.tick();
        EXPECT_FLOAT_EQ (value (rig.proc, c.mute), 0.0f);
        EXPECT_FLOAT_EQ (knob.getAlpha(), 1.0f);
    }
}

TEST (EditorControls, MeasureNeedsASpeakerOutput)
{
    struct Case
    {
        bool speakerEnabled;
        const char* note;
        bool requested;
    };
    for (const auto& c : { Case { true, "Listening...", true }, Case { false, "No Speaker output", false } })
    {
        EditorRig rig;
        auto layout = rig.proc.getBusesLayout();
        // Output bus 1 is the Speaker; the layout is a copy and takes effect only through
        // setBusesLayout.
        layout.outputBuses.getReference (1) = c.speakerEnabled ? juce::AudioChannelSet::stereo()
                                                               : juce::AudioChannelSet::disabled();
        ASSERT_TRUE (rig.proc.setBusesLayout (layout));
        click (rig.probe->measureButton());
        // The request is stored by the click itself, while the note waits for a tick, so the label
        // is still empty on the next check.
        EXPECT_EQ (rig.proc.measure().requestPending(), c.requested);
        // The label shows the note at the next tick.
        EXPECT_EQ (rig.probe->measureLabel().getText(), "");
        rig.tick();
        EXPECT_EQ (rig.probe->measureLabel().getText(), c.note);
    }
}

TEST (EditorControls, ButtonsStoreTheirRequests)
{
    EditorRig rig;
    click (rig.probe->fadeAllButton());
    // The test runs no audio block, so a stored request stays pending and can be read. Fading must
    // not ask for a stop as well.
    EXPECT_TRUE (rig.proc.voices().fadeAllPending());
    EXPECT_FALSE (rig.proc.voices().stopAllPending());
    click (rig.probe->stopAllButton());
    EXPECT_TRUE (rig.proc.voices().stopAllPending());

    rig.editor->select (11);
    click (rig.probe->loadButton());
    ASSERT_EQ (rig.chooserTitles.size(), 1u);
    // Pads count from 0 in code and from 1 on screen, so index 11 reads as pad 12.
    EXPECT_EQ (rig.chooserTitles[0], "Choose an audio file for pad 12");
}

TEST (EditorControls, GroupBoxShowsTheChoiceAsALetter)
{
    EditorRig rig;
    // The entry's id is the index plus one, because a JUCE combo box uses id 0 for no selection.
    const std::pair<float, const char*> cases[] = { { 0.0f, "A" }, { 1.0f, "B" }, { 3.0f, "D" } };
    for (const auto& [index, letter] : cases)
    {
        rig.harness.setParameter (qn::ids::group, index);
        EXPECT_EQ (rig.probe->groupBox().getText(), letter);
        EXPECT_EQ (rig.probe->groupBox().getSelectedId(), (int) index + 1);
    }
    // The way back: id 3 is the letter C and must store index 2.
    rig.probe->groupBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::group), 2.0f);
}

TEST (EditorControls, FlagReadsThePadsOwnParameter)
{
    EditorRig rig;
    // The last pad is set and its neighbour is not, so an index that is off by one shows.
    rig.harness.setParameter (qn::ids::noTrigger (15), 1.0f);
    EXPECT_TRUE (rig.editor->flag (qn::ids::noTrigger, 15));
    EXPECT_FALSE (rig.editor->flag (qn::ids::noTrigger, 14));
    // A value between off and on: 0.6 must read as on.
    rig.harness.setParameter (qn::ids::keep (0), 0.6f);
    EXPECT_TRUE (rig.editor->flag (qn::ids::keep, 0));
}

TEST (EditorControls, ControlsSitWhereTheLayoutPutsThem)
{
    EditorRig rig;
    EXPECT_EQ (rig.editor->getWidth(), 982);
    EXPECT_EQ (rig.editor->getHeight(), 742);
    const std::pair<juce::Component*, juce::Rectangle<int>> table[] = {
        { &rig.probe->presetBox(), { 352, 10, 250, 26 } },     { &rig.probe->saveButton(), { 608, 10, 70, 26 } },
        { &rig.probe->deleteButton(), { 684, 10, 70, 26 } },  { &rig.probe->gainSlider(), { 821, 134, 104, 96 } },
        { &rig.probe->keepButton(), { 784, 238, 178, 28 } },   { &rig.probe->notrigButton(), { 784, 306, 178, 28 } },
        { &rig.probe->clearButton(), { 845, 340, 56, 26 } },   { &rig.probe->stopAllButton(), { 784, 546, 178, 32 } },
        { &rig.editor->padPanel().loadButton(), { 784, 340, 56, 26 } }, { &rig.editor->padPanel().cueButton(), { 906, 340, 56, 26 } },
        { &rig.editor->showLock().lockButton(), { 784, 10, 62, 26 } }, { &rig.editor->showLock().warningBox(), { 852, 10, 110, 26 } },
        { &rig.probe->mainSlider(), { 422, 634, 108, 72 } },   { &rig.probe->measureButton(), { 214, 707, 76, 19 } },
        { &rig.probe->measureLabel(), { 306, 707, 116, 19 } }, { &rig.probe->mainMuteButton(), { 438, 707, 76, 19 } },
        { &rig.probe->speakerMuteButton(), { 550, 707, 76, 19 } }, { &rig.probe->duckButton(), { 784, 638, 178, 28 } },
        { &rig.probe->groupBox(), { 846, 678, 116, 26 } },
    };
    // Where each sits in the window, whichever part of the window holds it.
    for (const auto& [component, bounds] : table)
        EXPECT_EQ (rig.editor->getLocalArea (component, component->getLocalBounds()), bounds) << component->getName();
}
} // namespace
