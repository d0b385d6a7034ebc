// The app: the framework's standalone window around the plug-in, with JACK among its audio
// devices (preferred while a JACK server runs and the user has chosen nothing else), and a
// notice when no audio output could be opened.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "plugin/standalone/AppProcessor.h"
#if JUCE_LINUX || JUCE_BSD
 #include "plugin/standalone/JackDevice.h"
#endif

namespace qn
{

class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // Where the framework's own standalone keeps its settings, so that they carry over.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* userSettings = settings.getUserSettings();
        const auto chosenBefore = userSettings->containsKey ("audioSetup");
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), userSettings,
            false);

        auto& holder = *window->getPluginHolder();
        auto& devices = holder.deviceManager;
       #if JUCE_LINUX || JUCE_BSD
        const auto& app = dynamic_cast<const AppProcessor&> (*holder.processor);
        auto jack = std::make_unique<JackDeviceType> (getApplicationName(), app.channelNames(),
                                                      holder.player.getMidiMessageCollector());
        // The device manager scans only the types it made itself.
        jack->scanForDevices();
        devices.addAudioDeviceType (std::move (jack));
        // A saved choice of JACK could not be restored before JACK was among the device types.
        if (chosenBefore)
            holder.reloadAudioDeviceState (false, {}, nullptr);
        if ((! chosenBefore || devices.getCurrentAudioDevice() == nullptr) && JackDeviceType::serverRunning (getApplicationName()))
            devices.setCurrentAudioDeviceType ("JACK", true);
       #endif

        window->setVisible (true);
        if (devices.getCurrentAudioDevice() == nullptr)
            tellNoOutput();
    }

    void shutdown() override
    {
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    // Without it the pads light up and nothing is heard, with no hint why.
    void tellNoOutput()
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::WarningIcon)
                                 .withTitle ("No audio output")
                                 .withMessage ("QN Vorrel could not open an audio output, so the pads are not heard. "
                                               "Choose an output in the audio settings.")
                                 .withButton ("Audio Settings...")
                                 .withButton ("Not now")
                                 .withAssociatedComponent (window.get());
        juce::AlertWindow::showAsync (options, [this] (int button)
        {
            if (button == 1 && window != nullptr)
                window->getPluginHolder()->showAudioSettingsDialog();
        });
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace qn

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new qn::StandaloneApp();
}
