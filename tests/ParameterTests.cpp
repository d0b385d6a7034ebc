#include <gtest/gtest.h>

#include "engine/Processor.h"

namespace
{
enum class Kind { floating, boolean, choice };

struct Expected
{
    juce::String id, name;
    Kind kind;
    float start, end, interval, skew, defaultValue;
    juce::String label;
};

// The parameter contract hosts and saved sessions rely on, as one table.
std::vector<Expected> expectedParameters()
{
    std::vector<Expected> rows;
    for (int i = 0; i < 16; ++i)
    {
        const auto n = juce::String (i + 1);
        rows.push_back ({ "gain" + n, "Pad " + n + " Gain", Kind::floating, -36, 12, 0.1f, 1, 0, "dB" });
        rows.push_back ({ "keep" + n, "Pad " + n + " Keep", Kind::boolean, 0, 1, 1, 1, 0, "" });
        rows.push_back ({ "loop" + n, "Pad " + n + " Loop", Kind::boolean, 0, 1, 1, 1, 0, "" });
        rows.push_back ({ "notrig" + n, "Pad " + n + " No Trigger", Kind::boolean, 0, 1, 1, 1, 0, "" });
    }
    rows.push_back ({ "fade", "Fade Out", Kind::floating, 0, 3000, 10, 0.5f, 300, "ms" });
    rows.push_back ({ "out", "Main Out", Kind::floating, -60, 12, 0.1f, 2, 0, "dB" });
    rows.push_back ({ "spk", "Speaker", Kind::floating, -60, 12, 0.1f, 2, 0, "dB" });
    rows.push_back ({ "delay", "Delay", Kind::floating, 0, 800, 1, 1, 0, "ms" });
    rows.push_back ({ "fine", "Fine", Kind::floating, -10, 10, 0.01f, 1, 0, "ms" });
    rows.push_back ({ "fadeall", "Fade All Time", Kind::floating, 0.5f, 30, 0.1f, 0.5f, 5, "s" });
    rows.push_back ({ "outmute", "Main Out Mute", Kind::boolean, 0, 1, 1, 1, 0, "" });
    rows.push_back ({ "spkmute", "Speaker Mute", Kind::boolean, 0, 1, 1, 1, 0, "" });
    rows.push_back ({ "duck", "Automixer Trigger", Kind::boolean, 0, 1, 1, 1, 1, "" });
    rows.push_back ({ "group", "Group", Kind::choice, 0, 3, 1, 1, 0, "" });
    return rows;
}

TEST (Parameters, MatchTheContractInOrder)
{
    PadsProcessor processor;
    const auto& params = processor.getParameters();
    const auto expected = expectedParameters();
    ASSERT_EQ (params.size(), 74);
    ASSERT_EQ (expected.size(), 74u);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& want = expected[i];
        SCOPED_TRACE (want.id.toStdString());
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), want.id);
        EXPECT_EQ (withId->getName (100), want.name);
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_EQ (withId->getLabel(), want.label);

        const auto& range = withId->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, want.start);
        EXPECT_FLOAT_EQ (range.end, want.end);
        EXPECT_FLOAT_EQ (range.interval, want.interval);
        EXPECT_FLOAT_EQ (range.skew, want.skew);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (withId->getDefaultValue()), want.defaultValue);

        switch (want.kind)
        {
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (withId), nullptr); break;
            case Kind::boolean:  EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (withId), nullptr); break;
            case Kind::choice:   EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (withId), nullptr); break;
        }

        // The engine reads every parameter through its raw value, which must be the default.
        auto* raw = processor.apvts.getRawParameterValue (want.id);
        ASSERT_NE (raw, nullptr);
        EXPECT_FLOAT_EQ (raw->load(), want.defaultValue);
    }
}

TEST (Parameters, GroupOffersFourSlots)
{
    PadsProcessor processor;
    auto* group = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("group"));
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (group->choices, (juce::StringArray { "A", "B", "C", "D" }));
    EXPECT_EQ (group->getIndex(), 0);
}

TEST (Parameters, CachedPointersAreTheTreesRawValues)
{
    PadsProcessor p;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (p.gainParam[(size_t) i], p.apvts.getRawParameterValue (pid ("gain", i)));
        EXPECT_EQ (p.keepParam[(size_t) i], p.apvts.getRawParameterValue (pid ("keep", i)));
        EXPECT_EQ (p.loopParam[(size_t) i], p.apvts.getRawParameterValue (pid ("loop", i)));
        EXPECT_EQ (p.notrigParam[(size_t) i], p.apvts.getRawParameterValue (pid ("notrig", i)));
    }
    const std::pair<std::atomic<float>*, const char*> globals[] = {
        { p.fadeParam, "fade" }, { p.outParam, "out" }, { p.spkParam, "spk" }, { p.delayParam, "delay" },
        { p.fineParam, "fine" }, { p.duckParam, "duck" }, { p.groupParam, "group" },
        { p.fadeAllParam, "fadeall" }, { p.outMuteParam, "outmute" }, { p.spkMuteParam, "spkmute" },
    };
    for (const auto& [pointer, name] : globals)
        EXPECT_EQ (pointer, p.apvts.getRawParameterValue (name)) << name;
}

TEST (Parameters, PidNumbersPadsFromOne)
{
    EXPECT_EQ (pid ("gain", 0), "gain1");
    EXPECT_EQ (pid ("notrig", 15), "notrig16");
}
} // namespace
