// Any bytes as a file of one of the platform decoder's extensions, or as a WAV file the
// framework's reader refuses and the platform decoder takes. The first byte picks the
// extension; the rest is the file.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto& processor = qn::fuzz::processor();
    static const auto folder = qn::fuzz::folder ("qn-fuzz-platform");
    static const char* const extensions[] = { ".m4a", ".caf", ".aac", ".opus", ".oga", ".webm", ".mka", ".wav" };
    constexpr size_t count = sizeof (extensions) / sizeof (extensions[0]);
    if (size < 1)
        return 0;

    const auto file = folder.getChildFile (juce::String ("input") + extensions[data[0] % count]);
    file.replaceWithData (data + 1, size - 1);
    if (processor.loadPad (0, file))
    {
        static bool prepared = false;
        if (! prepared)
        {
            processor.prepareToPlay (48000.0, 256);
            processor.parameters().getParameter ("loop1")->setValueNotifyingHost (1.0f);
            prepared = true;
        }
        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;
        processor.triggerPad (0);
        for (int block = 0; block < 4; ++block)
            processor.processBlock (buffer, midi);
    }
    processor.clearPad (0);
    file.deleteFile();
    return 0;
}
