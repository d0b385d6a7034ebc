#include "Fixtures.h"

#include "StateBlob.h"
#include "engine/state/SessionBlob.h"

namespace juce
{
// The framework's own step of its message loop, which this build cannot run modally.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qn::test
{
bool pumpMessages()
{
    auto any = false;
    while (juce::dispatchNextMessageOnSystemQueue (true))
        any = true;
    return any;
}

juce::String nativePath (const juce::String& posixPath)
{
   #if JUCE_WINDOWS
    const auto path = posixPath.replaceCharacter ('/', '\\');
    return path.startsWithChar ('\\') ? "C:" + path : path;
   #else
    return posixPath;
   #endif
}

int freeUdpPort()
{
    // Port 0 lets the system choose. The socket closes on return, which frees the number for the
    // caller but doesn't reserve it.
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

void finishLoads (qn::PadsProcessor& processor)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 60'000;
    while (processor.show().isLoading() && juce::Time::getMillisecondCounter() < giveUp)
        if (! pumpMessages())
            juce::Thread::sleep (1);
}

TempFolder::TempFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qn-test", ""))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

namespace
{
std::unique_ptr<juce::AudioFormat> makeFormat (Codec codec)
{
    switch (codec)
    {
        case Codec::wav:  return std::make_unique<juce::WavAudioFormat>();
        case Codec::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case Codec::flac: return std::make_unique<juce::FlacAudioFormat>();
        case Codec::ogg:  return std::make_unique<juce::OggVorbisAudioFormat>();
    }
    return {};
}
} // namespace

juce::File writeAudio (const juce::File& file, Codec codec, double rate, int channels, int64_t frames,
                       const SampleValue& value, int bitsPerSample)
{
    auto format = makeFormat (codec);
    // An output stream on an existing file would write after its old contents, so the file goes
    // first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return {};

    const auto bits = codec == Codec::ogg ? 16 : bitsPerSample;
    const auto quality = codec == Codec::ogg ? 8 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned) channels, bits, {}, quality));
    if (writer == nullptr)
        return {};
    // The writer owns the stream once it has been created. Releasing earlier would leak the stream
    // when no writer could be made, and not releasing would delete it twice.
    stream.release();

    constexpr int chunk = 8192;
    juce::AudioBuffer<float> buffer (channels, chunk);
    for (int64_t start = 0; start < frames; start += chunk)
    {
        // The last chunk may be short: 20000 frames are written as 8192, 8192 and 3616. The value
        // function gets the frame's place in the whole file, so a waveform runs on across chunks.
        const auto count = (int) std::min<int64_t> (chunk, frames - start);
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < count; ++k)
                buffer.setSample (c, k, value (c, start + k));
        writer->writeFromAudioSampleBuffer (buffer, 0, count);
    }
    return file;
}

juce::File fixture (const char* name)
{
    return juce::File (QN_TEST_FIXTURES).getChildFile (name);
}

void restorePresetName (qn::PadsProcessor& processor, const juce::String& name)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = qn::xmlFromBlob (state.getData(), (int) state.getSize());
    jassert (xml != nullptr);
    if (xml == nullptr)
        return;
    xml->setAttribute ("preset", name);
    const auto restored = stateBlob (xml->toString (juce::XmlElement::TextFormat().singleLine()));
    processor.setStateInformation (restored.getData(), (int) restored.getSize());
}

Harness::Harness (int blockSize, double rate, const qn::SharedAccess& links) : processor (links), block (blockSize)
{
    // The base class keeps the rate and block size that its getters return; prepareToPlay alone
    // doesn't set them.
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

void Harness::runBlock (juce::MidiBuffer& midi)
{
    // Room for the pads' lights, as the plug-in clients give every block.
    midi.ensureSize (2048);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), block);
    processor.processBlock (buffer, midi);
    auto append = [&] (std::vector<float>& to, int channel) {
        // A layout with fewer than four outputs leaves the vectors of the absent channels as they
        // were.
        if (channel < buffer.getNumChannels())
            to.insert (to.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + block);
    };
    append (mainLeft, 0);
    append (mainRight, 1);
    append (speakerLeft, 2);
    append (speakerRight, 3);
}

void Harness::run (int frames)
{
    // Whole blocks only, so the count rounds up: 100 frames in blocks of 64 render 128.
    for (int done = 0; done < frames; done += block)
    {
        juce::MidiBuffer none;
        runBlock (none);
    }
}

void Harness::setParameter (const juce::String& id, float value)
{
    auto* parameter = processor.parameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

bool Harness::load (int pad, double rate, int64_t frames, const SampleValue& value, int channels)
{
    const auto file = writeAudio (temp.file ("pad" + juce::String (++fileCount) + ".wav"), Codec::wav, rate,
                                  channels, frames, value, 32);
    return processor.show().loadPad (pad, file);
}
} // namespace qn::test
