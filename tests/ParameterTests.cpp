/*
 * Checks a plugin's parameters from two sides: what a host sees and what the engine reads. A table
 * of expected rows is compared by position with the processor's own list, so order counts as much
 * as names, ranges and defaults. Then each parameter is moved alone on a fresh processor, and
 * snapshots of the engine's readings before and after show whether its own reading changed and the
 * others stayed put. Table, cases and snapshot are written out separately, so a new parameter
 * needs an entry in the first two and, unless it shares one, a reading in the third.
 */
#include <gtest/gtest.h>

#include "plugin/player/PadsProcessor.h"

#include <map>
#include <string>

namespace
{
enum class Kind { floating, boolean, choice };

// One row of the table. The numbers are in real units, not the host's 0 to 1, and rows fill the
// fields by position, so reordering these members could shift values without a compile error.
struct Expected
{
    juce::String id, name;
    Kind kind;
    // A skew below 1 gives the low end more of the control's travel: with 0.5 the midpoint of 0 to
    // 3000 is 0.5^(1/0.5) = 0.25 of the way, 750. With 2 the midpoint of -60 to 12 is about 0.71
    // of the way, near -9.
    float start, end, interval, skew, defaultValue;
    juce::String label;
};

// The parameter contract hosts and saved sessions rely on, as one table.
std::vector<Expected> expectedParameters()
{
    std::vector<Expected> rows;
    // Each pad takes four rows in a run, so pad index i starts at row 4 * i: the loop switch of
    // pad 3 is row 4 * 2 + 2 = 10. The pads fill rows 0 to 63.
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
    // The one switch that starts on, which is why its case further down sets 0 to see a change.
    rows.push_back ({ "duck", "Automixer Trigger", Kind::boolean, 0, 1, 1, 1, 1, "" });
    // A choice is held as its index, so four entries give a range of 0 to 3 in steps of 1.
    rows.push_back ({ "group", "Group", Kind::choice, 0, 3, 1, 1, 0, "" });
    // Added after the first 74, which keep their places: an older session loads with it Off.
    rows.push_back ({ "loudness", "Loudness", Kind::choice, 0, 5, 1, 1, 0, "" });
    return rows;
}

TEST (Parameters, MatchTheContractInOrder)
{
    qn::PadsProcessor processor;
    const auto& params = processor.getParameters();
    const auto expected = expectedParameters();
    // Both sizes are settled first because the loop pairs the lists by index: 16 * 4 pad rows and
    // 11 others make 75.
    ASSERT_EQ (params.size(), 75);
    ASSERT_EQ (expected.size(), 75u);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& want = expected[i];
        SCOPED_TRACE (want.id.toStdString());
        // The host's list holds the base type, while ID and range need the ranged one. A failed
        // cast gives null, and the assertion ends the test before it is used.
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
        // The default is kept as 0 to 1 and has to go back through the range: for the fine delay,
        // 0.5 becomes -10 + 0.5 * 20 = 0.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (withId->getDefaultValue()), want.defaultValue);

        // Range and default alone cannot tell a switch from a float of 0 to 1 in steps of 1, so
        // the class is checked too.
        switch (want.kind)
        {
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (withId), nullptr); break;
            case Kind::boolean:  EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (withId), nullptr); break;
            case Kind::choice:   EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (withId), nullptr); break;
        }

        // The engine reads every parameter through its raw value, which must be the default.
        auto* raw = processor.parameters().getRawParameterValue (want.id);
        ASSERT_NE (raw, nullptr);
        // This value is in real units, unlike the host's, so it compares with the table directly.
        EXPECT_FLOAT_EQ (raw->load(), want.defaultValue);
    }
}

TEST (Parameters, GroupOffersFourSlots)
{
    qn::PadsProcessor processor;
    auto* group = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters().getParameter ("group"));
    ASSERT_NE (group, nullptr);
    // The parameter's value is an index into this list, so a changed order would give an old value
    // a new meaning. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ (group->choices, (juce::StringArray { "A", "B", "C", "D" }));
    EXPECT_EQ (group->getIndex(), 0);
}

TEST (Parameters, LoudnessOffersOffAndTheTargetsInOrder)
{
    qn::PadsProcessor processor;
    auto* loudness = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters().getParameter ("loudness"));
    ASSERT_NE (loudness, nullptr);
    EXPECT_EQ (loudness->choices, (juce::StringArray { "Off", "-14 LUFS", "-16 LUFS", "-18 LUFS", "-20 LUFS", "-23 LUFS" }));
    EXPECT_EQ (loudness->getIndex(), 0);
}

// Every value the engine reads through ParameterValues, by what it is.
std::map<std::string, float> readings (const qn::ParameterValues& values)
{
    // Switches and indices become floats so that one map can hold everything. It gets 16 * 4 + 10
    // = 74 entries for 75 parameters, because delay and fine meet in one reading.
    std::map<std::string, float> r;
    const auto& voices = values.voices();
    for (size_t i = 0; i < 16; ++i)
    {
        const auto n = "pad " + std::to_string (i + 1);
        r[n + " gain"] = voices.gainDb (i);
        r[n + " keep"] = voices.keep (i) ? 1.0f : 0.0f;
        r[n + " loop"] = voices.loop (i) ? 1.0f : 0.0f;
        r[n + " no trigger"] = voices.noTrigger (i) ? 1.0f : 0.0f;
    }
    const auto outputs = values.outputs();
    r["fade out"] = voices.fadeOutMs();
    r["fade all"] = voices.fadeAllSeconds();
    r["main"] = outputs.mainDb;
    r["main muted"] = outputs.mainMuted ? 1.0f : 0.0f;
    r["speaker"] = outputs.speakerDb;
    r["speaker muted"] = outputs.speakerMuted ? 1.0f : 0.0f;
    r["delay"] = (float) outputs.delayMs;
    r["duck"] = values.duck() ? 1.0f : 0.0f;
    r["group"] = (float) values.group();
    r["loudness"] = (float) voices.loudnessChoice();
    return r;
}

// The readers that give the same value another way agree with the ones above.
void expectReadersAgree (const qn::ParameterValues& values)
{
    const auto& voices = values.voices();
    for (int i = 0; i < 16; ++i)
    {
        const auto pad = values.pad (i);
        EXPECT_EQ (voices.gainDb ((size_t) i), pad.gainDb) << "pad " << i + 1;
        EXPECT_EQ (voices.keep ((size_t) i), pad.keep) << "pad " << i + 1;
        EXPECT_EQ (voices.loop ((size_t) i), pad.loop) << "pad " << i + 1;
        EXPECT_EQ (voices.noTrigger ((size_t) i), pad.noTrigger) << "pad " << i + 1;
    }
    const auto outputs = values.outputs();
    EXPECT_EQ (values.mainDb(), outputs.mainDb);
    EXPECT_EQ (values.speakerDb(), outputs.speakerDb);
    // The cast to float can round, so this comparison allows a few units in the last place, unlike
    // the exact ones above.
    EXPECT_FLOAT_EQ (values.delayMs(), (float) outputs.delayMs);
}

TEST (Parameters, EachParameterMovesItsOwnReaderOnly)
{
    // Sets id to value, in real units, and names the one entry of readings() that should then hold
    // expected.
    struct Case
    {
        juce::String id;
        float value;
        std::string reading;
        float expected;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 16; ++i)
    {
        const auto n = "pad " + std::to_string (i + 1);
        // The value lies on the 0.1 step, 235 steps above -36, so snapping to the range does not
        // alter it.
        cases.push_back ({ pid ("gain", i), -12.5f, n + " gain", -12.5f });
        cases.push_back ({ pid ("keep", i), 1.0f, n + " keep", 1.0f });
        cases.push_back ({ pid ("loop", i), 1.0f, n + " loop", 1.0f });
        cases.push_back ({ pid ("notrig", i), 1.0f, n + " no trigger", 1.0f });
    }
    cases.push_back ({ "fade", 1000.0f, "fade out", 1000.0f });
    cases.push_back ({ "out", -6.0f, "main", -6.0f });
    cases.push_back ({ "spk", -3.0f, "speaker", -3.0f });
    cases.push_back ({ "delay", 120.0f, "delay", 120.0f });
    cases.push_back ({ "fine", -2.5f, "delay", -2.5f });  // the delay in force is delay + fine
    cases.push_back ({ "fadeall", 12.0f, "fade all", 12.0f });
    cases.push_back ({ "outmute", 1.0f, "main muted", 1.0f });
    cases.push_back ({ "spkmute", 1.0f, "speaker muted", 1.0f });
    cases.push_back ({ "duck", 0.0f, "duck", 0.0f });
    cases.push_back ({ "group", 2.0f, "group", 2.0f });
    cases.push_back ({ "loudness", 4.0f, "loudness", 4.0f });
    ASSERT_EQ ((int) cases.size(), qn::numParameters) << "every parameter has its case";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id.toStdString());
        // A fresh processor for each case keeps one change from showing up in the next case's
        // readings.
        qn::PadsProcessor p;
        const auto before = readings (p.values());
        ASSERT_EQ (before.count (c.reading), 1u);
        ASSERT_NE (before.at (c.reading), c.expected) << "the case must move its reading";

        auto* parameter = p.parameters().getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        // The host side takes 0 to 1, so the value is converted first: 1000 ms of fade becomes
        // (1000 / 3000)^0.5, about 0.577.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.value));

        const auto after = readings (p.values());
        for (const auto& [name, reading] : after)
        {
            if (name == c.reading)
            {
                // The trip to 0 to 1 and back can cost float precision, hence the tolerance;
                // untouched readings must match exactly.
                EXPECT_NEAR (reading, c.expected, 1e-3f) << name;
            }
            else
            {
                EXPECT_EQ (reading, before.at (name)) << name << " moved too";
            }
        }
        expectReadersAgree (p.values());
    }
}

TEST (Parameters, PidNumbersPadsFromOne)
{
    // Callers pass pad indices from 0 while the IDs count from 1; both ends of the range are
    // pinned.
    EXPECT_EQ (pid ("gain", 0), "gain1");
    EXPECT_EQ (pid ("notrig", 15), "notrig16");
}
} // namespace
