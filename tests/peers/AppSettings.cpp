// Writes the app's settings where the app keeps them (in $HOME, or %APPDATA% on Windows) as it
// leaves them on quitting: pad 1 holding a one-second tone (written in the folder named), so
// that the app starts with something to play, and when an ALSA device is named, that device
// chosen as its output; --failed-jack leaves what a failed choice of JACK in the settings
// dialog left there: the type without a device; --main-delay=MS sets "delay", so that Main
// and Speaker can be told apart by when the tone reaches them.
// Usage: qn_app_settings <folder for the tone> [ALSA output device | --failed-jack | --main-delay=MS]
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

#include "engine/ParameterIds.h"
#include "plugin/player/PadsProcessor.h"

int main (int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf (stderr, "usage: %s <folder> [ALSA output device | --failed-jack | --main-delay=MS]\n", argv[0]);
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto tone = juce::File (argv[1]).getChildFile ("tone.wav");
    {
        juce::AudioBuffer<float> sound (2, 48000);
        for (int i = 0; i < sound.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                sound.setSample (c, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 48000.0f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (tone), 48000.0, 2, 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples()))
            return 1;
    }

    qn::PadsProcessor processor;
    if (! processor.show().loadPad (0, tone))
        return 1;
    const juce::String option (argc == 3 ? argv[2] : "");
    const auto mainDelay = option.startsWith ("--main-delay=");
    if (mainDelay)
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == qn::ids::delay)
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (option.fromFirstOccurrenceOf ("=", false, false).getFloatValue()));
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::PropertiesFile::Options options;
    options.applicationName = "QN Vorrel";
    options.filenameSuffix = ".settings";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
   #endif
    juce::PropertiesFile settings (options);
    settings.setValue ("filterState", state.toBase64Encoding());
    if (argc == 3 && ! mainDelay)
    {
        const auto failedJack = juce::String (argv[2]) == "--failed-jack";
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", failedJack ? "JACK" : "ALSA");
        setup.setAttribute ("audioOutputDeviceName", failedJack ? juce::String() : juce::String::fromUTF8 (argv[2]));
        setup.setAttribute ("audioInputDeviceName", "");
        setup.setAttribute ("audioDeviceRate", 48000);
        setup.setAttribute ("audioDeviceBufferSize", 256);
        settings.setValue ("audioSetup", &setup);
    }
    return settings.saveIfNeeded() ? 0 : 1;
}
