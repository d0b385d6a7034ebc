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
    qn::fuzz::loadAndPlay (processor, file);
    return 0;
}
