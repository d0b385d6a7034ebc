// The app: the framework's standalone window around the plug-in, with JACK among its audio
// devices (preferred while a JACK server runs and the user has chosen nothing else), and a
// notice in the window's header while no audio output is open.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/ScaledEditor.h"
#include "plugin/standalone/AppProcessor.h"
#if JUCE_LINUX || JUCE_BSD
 #include "plugin/standalone/JackDevice.h"
#endif

namespace qn
{

class StandaloneApp : public juce::JUCEApplication,
                      private juce::ChangeListener,
                      private juce::Timer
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
        devices.addChangeListener (this);
        showOutputNotice();
        startTimer (250);
    }

    void shutdown() override
    {
        stopTimer();
        if (window != nullptr)
            window->getPluginHolder()->deviceManager.removeChangeListener (this);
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
    void changeListenerCallback (juce::ChangeBroadcaster*) override { showOutputNotice(); }

    // The JACK device waits for its server by itself; the header says so meanwhile.
    void timerCallback() override
    {
       #if JUCE_LINUX || JUCE_BSD
        auto* holder = window != nullptr ? window->getPluginHolder() : nullptr;
        auto* device = holder != nullptr ? dynamic_cast<JackDevice*> (holder->deviceManager.getCurrentAudioDevice()) : nullptr;
        const auto waiting = device != nullptr && device->waitingForServer();
        if (waiting == saidWaiting)
            return;
        saidWaiting = waiting;
        auto* frame = dynamic_cast<ScaledEditor*> (holder->processor->getActiveEditor());
        if (waiting && frame != nullptr)
            frame->showNotice (juce::String::fromUTF8 ("JACK server stopped \xe2\x80\x94 waiting for it"), {}, nullptr);
        else
            showOutputNotice();
       #endif
    }

    // Without it the pads light up and nothing is heard, with no hint why. Said in the
    // window's own header, for as long as no output is open.
    void showOutputNotice()
    {
        auto* holder = window != nullptr ? window->getPluginHolder() : nullptr;
        auto* frame = holder != nullptr ? dynamic_cast<ScaledEditor*> (holder->processor->getActiveEditor()) : nullptr;
        if (frame == nullptr)
            return;
        if (holder->deviceManager.getCurrentAudioDevice() != nullptr)
            frame->showNotice ({}, {}, nullptr);
        else
            frame->showNotice ("No audio output: the pads are not heard.", "Audio Settings...",
                               [holder] { holder->showAudioSettingsDialog(); });
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    bool saidWaiting = false;
};
} // namespace qn

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new qn::StandaloneApp();
}
