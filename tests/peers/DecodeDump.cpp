// Decodes an audio file with the player's own formats, as the player on this system does, and
// writes what it read: the format's name, rate, channels and frames on the first line of
// stdout, the frames as interleaved 32-bit floats to <raw file>.
// usage: qn_decode_dump <audio file> <raw file>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <memory>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

#include "engine/decode/AudioFormats.h"
#include "engine/decode/SampleDecoder.h"

namespace
{
// The arguments as the system names them: on Windows from its UTF-16 command line, where
// argv holds them in the local code page and loses every other character.
juce::StringArray arguments (int argc, char** argv)
{
    juce::StringArray list;
   #if JUCE_WINDOWS
    juce::ignoreUnused (argc, argv);
    int count = 0;
    if (auto** wide = ::CommandLineToArgvW (::GetCommandLineW(), &count))
    {
        for (int i = 0; i < count; ++i)
            list.add (juce::String (wide[i]));
        ::LocalFree (wide);
    }
   #else
    for (int i = 0; i < argc; ++i)
        list.add (juce::String::fromUTF8 (argv[i]));
   #endif
    return list;
}
} // namespace

int main (int argc, char** argv)
{
    const auto args = arguments (argc, argv);
    if (args.size() != 3)
    {
        std::fprintf (stderr, "usage: qn_decode_dump <audio file> <raw file>\n");
        return 2;
    }
    juce::AudioFormatManager formats;
    qn::registerAudioFormats (formats);
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (args[1])));
    if (reader == nullptr)
    {
        std::printf ("refused\n");
        return 1;
    }
    const auto channels = (int) reader->numChannels;
    juce::FileOutputStream out { juce::File (args[2]) };
    out.setPosition (0);
    out.truncate();
    juce::AudioBuffer<float> block (channels, 4096);
    juce::int64 frames = 0;
    // Up to the length the file claims, or to where a reader that finds its end found it.
    const auto* knowsItsEnd = dynamic_cast<const qn::KnowsItsEnd*> (reader.get());
    const auto end = [&] {
        auto last = reader->lengthInSamples;
        if (knowsItsEnd != nullptr && knowsItsEnd->framesToTheEnd().has_value())
            last = std::min (last, *knowsItsEnd->framesToTheEnd());
        return last;
    };
    for (juce::int64 at = 0;;)
    {
        auto count = (int) std::min<juce::int64> (block.getNumSamples(), end() - at);
        block.clear();
        if (count <= 0 || ! reader->read (&block, 0, count, at, true, true))
            break;
        // A reader may find its end inside this block.
        count = (int) std::min<juce::int64> (count, end() - at);
        at += count;
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < channels; ++c)
            {
                const auto value = block.getSample (c, k);
                out.write (&value, sizeof value);
            }
        frames += count;
    }
    std::printf ("%s %.0f %d %lld\n", reader->getFormatName().toRawUTF8(), reader->sampleRate, channels, (long long) frames);
    return 0;
}
