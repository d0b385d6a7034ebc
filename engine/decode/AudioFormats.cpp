#include "engine/decode/AudioFormats.h"
#include "engine/decode/Mp3Format.h"
#if JUCE_LINUX
 #include "engine/decode/FfmpegFormat.h"
#elif JUCE_WINDOWS
 #include "engine/decode/MediaFoundationFormat.h"
#endif

namespace qn
{
void registerAudioFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
   #if JUCE_MAC || JUCE_IOS
    formats.registerFormat (new juce::CoreAudioFormat(), false);
   #elif JUCE_LINUX
    formats.registerFormat (new FfmpegFormat(), false);
   #elif JUCE_WINDOWS
    formats.registerFormat (new MediaFoundationFormat(), false);
   #endif
    formats.registerFormat (new Mp3Format(), false);
}
} // namespace qn
