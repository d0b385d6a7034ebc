#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

#include "plugin/player/PadsProcessor.h"

namespace qn::test
{
// A fresh folder under the system's temporary folder, removed with its contents.
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File folder;
};

// Writes `frames` frames of `channels` channels at `rate`; value(channel, frame) gives each sample.
using SampleValue = std::function<float (int channel, int64_t frame)>;
enum class Codec { wav, aiff, flac, ogg };
juce::File writeAudio (const juce::File& file, Codec codec, double rate, int channels, int64_t frames,
                       const SampleValue& value, int bitsPerSample = 24);

// A file from tests/fixtures.
juce::File fixture (const char* name);

// Runs the messages the framework posted, such as a button's click; false when there were none.
bool pumpMessages();

// A path written as on POSIX ("/media/show/a.wav", "relative/a.wav") in this system's own
// form: on Windows on drive C:, with its separators.
juce::String nativePath (const juce::String& posixPath);

// A UDP port on 127.0.0.1 that nobody listens on now, as the system hands one out.
int freeUdpPort();
// Runs the message loop until every file the processor loads in the background is on its pad.
void finishLoads (qn::PadsProcessor& processor);

// Makes `name` the current preset the way a session restore does: the processor's own state,
// with only the preset name changed, handed back to it.
void restorePresetName (qn::PadsProcessor& processor, const juce::String& name);

// A processor prepared at 48 kHz, with helpers to run blocks and keep the outputs.
struct Harness
{
    explicit Harness (int blockSize = 64, double rate = 48000.0, const qn::SharedAccess& links = qn::SharedAccess::shared());

    // Runs blocks until `frames` frames are rendered; appends every output channel.
    void run (int frames);
    void runBlock (juce::MidiBuffer& midi);
    void setParameter (const juce::String& id, float value);
    bool load (int pad, double rate, int64_t frames, const SampleValue& value, int channels = 2);

    qn::PadsProcessor processor;
    TempFolder temp;
    int block;
    int fileCount = 0;
    // Everything rendered so far: main left/right, speaker left/right.
    std::vector<float> mainLeft, mainRight, speakerLeft, speakerRight;
};
} // namespace qn::test
