// Any bytes as an audio file, under each extension a format is registered for. The first
// byte picks the extension; the rest is the file.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto& processor = qn::fuzz::processor();
    static const auto folder = qn::fuzz::folder ("qn-fuzz-audio");
    static const char* const extensions[] = { ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3" };
    if (size < 1)
        return 0;

    const auto file = folder.getChildFile (juce::String ("input") + extensions[data[0] % 6]);
    file.replaceWithData (data + 1, size - 1);
    qn::fuzz::loadAndPlay (processor, file);
    return 0;
}
