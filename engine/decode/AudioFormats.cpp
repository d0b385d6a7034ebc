#include "engine/decode/AudioFormats.h"
#include "engine/decode/Mp3Format.h"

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
   #endif
    formats.registerFormat (new Mp3Format(), false);
}
} // namespace qn
