#include "plugin/standalone/AudioFallback.h"

namespace qn
{
namespace
{
juce::AudioIODeviceType* findType (juce::AudioDeviceManager& devices, const juce::String& name)
{
    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;
    return nullptr;
}

juce::String describe (juce::AudioIODevice& device)
{
    const auto type = device.getTypeName();
    const auto name = device.getName();
    if (name.isEmpty() || name.startsWith (type))
        return type;
    return type + " " + juce::String::fromUTF8 ("\xe2\x80\x9c") + name + juce::String::fromUTF8 ("\xe2\x80\x9d");
}
} // namespace

juce::String openFirstWorkingOutput (juce::AudioDeviceManager& devices, const juce::StringArray& typeNames)
{
    for (const auto& typeName : typeNames)
    {
        auto* type = findType (devices, typeName);
        if (type == nullptr)
            continue;
        type->scanForDevices();
        const auto outputs = type->getDeviceNames (false);
        const auto inputs = type->getDeviceNames (true);
        if (outputs.isEmpty())
            continue;
        // Choosing a type the manager already has keeps its setup: set the device explicitly.
        devices.setCurrentAudioDeviceType (typeName, true);
        if (devices.getCurrentAudioDevice() == nullptr)
        {
            auto setup = devices.getAudioDeviceSetup();
            setup.outputDeviceName = outputs[juce::jmax (0, type->getDefaultDeviceIndex (false))];
            setup.inputDeviceName = type->hasSeparateInputsAndOutputs()
                                        ? inputs[type->getDefaultDeviceIndex (true)]
                                        : setup.outputDeviceName;
            setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
            devices.setAudioDeviceSetup (setup, true);
        }
        if (auto* device = devices.getCurrentAudioDevice())
            return describe (*device);
    }
    return {};
}
} // namespace qn
