// The app: the framework's standalone window around the plug-in, with JACK among its audio
// devices (preferred while a JACK server runs and the user has chosen nothing else), a notice
// in the window's header while no audio output is open, and an output that vanished opened
// again when it returns.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include "editor/ScaledEditor.h"
#include "engine/state/PropertiesSave.h"
#include "plugin/standalone/AppProcessor.h"
#include "plugin/standalone/AppWindow.h"
#include "plugin/standalone/AudioFallback.h"
#include "plugin/standalone/OutputWatch.h"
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
        // Never the framework's own save, which can leave a truncated file: saveSettings.
        options.millisecondsBeforeSaving = -1;
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* userSettings = settings.getUserSettings();
       #if JUCE_LINUX || JUCE_BSD
        const auto chosenBefore = userSettings->containsKey ("audioSetup");
       #endif
        window = std::make_unique<AppWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), userSettings,
            false);

        auto& holder = *window->getPluginHolder();
        auto& devices = holder.deviceManager;
       #if JUCE_LINUX || JUCE_BSD
        const auto& app = dynamic_cast<const AppProcessor&> (*holder.processor);
        auto jack = std::make_unique<JackDeviceType> (getApplicationName(), app.channelNames(),
                                                      holder.player.getMidiMessageCollector());
        if (userSettings->containsKey (jackConnectionsKey))
            jack->keepConnections (KeptConnections::fromText (userSettings->getValue (jackConnectionsKey)));
        jackType = jack.get();
        // The device manager scans only the types it made itself.
        jack->scanForDevices();
        devices.addAudioDeviceType (std::move (jack));
        // A saved choice of JACK could not be restored before JACK was among the device types.
        if (chosenBefore)
            holder.reloadAudioDeviceState (false, {}, nullptr);
        const auto jackRunning = JackDeviceType::serverRunning (getApplicationName());
        if (! chosenBefore && jackRunning)
            openFirstWorkingOutput (devices, { "JACK" });
        // A saved choice that does not open (a device gone, a failed choice in the settings) must
        // not leave the app silent at every start: JACK where a server runs, else ALSA.
        if (devices.getCurrentAudioDevice() == nullptr)
        {
            const auto opened = openFirstWorkingOutput (devices, jackRunning ? juce::StringArray { "JACK", "ALSA" }
                                                                              : juce::StringArray { "ALSA" });
            if (chosenBefore && opened.isNotEmpty())
            {
                fallbackNote = juce::String::fromUTF8 ("The saved audio device did not open \xe2\x80\x94 playing through ")
                               + opened;
                fallbackDevice = devices.getCurrentAudioDevice();
            }
        }
       #endif

        holder.processor->getStateInformation (keptState);
        window->setVisible (true);
        devices.addChangeListener (this);
        showNotice();
        startTimer (250);
    }

    void shutdown() override
    {
        stopTimer();
        if (window != nullptr)
            window->getPluginHolder()->deviceManager.removeChangeListener (this);
        window = nullptr;
        saveSettings();
        // What could not be saved must not be saved by the framework on its way out.
        settings.getUserSettings()->setNeedsToBeSaved (false);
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
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
       #if JUCE_LINUX || JUCE_BSD
        // JACK chosen as the type while its list was older than the server (the server started
        // after the app): its one device is what the user asked for.
        if (auto* holder = window != nullptr ? window->getPluginHolder() : nullptr)
        {
            auto& devices = holder->deviceManager;
            if (devices.getCurrentAudioDeviceType() == "JACK" && devices.getCurrentAudioDevice() == nullptr && lostName.isEmpty())
                openFirstWorkingOutput (devices, { "JACK" });
        }
       #endif
        showNotice();
    }

    // Four times a second. The JACK device waits for its server by itself; any other device
    // that stops asking for blocks (a USB interface pulled) is closed and said to be gone, and
    // opened again with the same settings, once a second, until it opens or the user picks
    // another. The pads and everything else stay as they were meanwhile.
    void timerCallback() override
    {
        auto* holder = window != nullptr ? window->getPluginHolder() : nullptr;
        if (holder == nullptr)
            return;
        auto& devices = holder->deviceManager;
        auto* device = devices.getCurrentAudioDevice();
        const auto& app = dynamic_cast<const AppProcessor&> (*holder->processor);
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (outputWatch.stalled (app.blocksPlayed(), now, device != nullptr && ! isJack (device)))
        {
            lostSetup = devices.getAudioDeviceSetup();
            lostType = devices.getCurrentAudioDeviceType();
            lostName = device->getName();
            nextTryMs = now + retryMs;
            devices.closeAudioDevice();
        }
        else if (lostName.isNotEmpty() && device == nullptr && now >= nextTryMs)
        {
            nextTryMs = now + retryMs;
            // Another device chosen in the settings meanwhile is the user's choice and ends the
            // wait. A failed opening leaves the setup's device names empty.
            const auto setup = devices.getAudioDeviceSetup();
            const auto same = [] (const juce::String& current, const juce::String& lost) { return current.isEmpty() || current == lost; };
            if (devices.getCurrentAudioDeviceType() == lostType && same (setup.outputDeviceName, lostSetup.outputDeviceName)
                && same (setup.inputDeviceName, lostSetup.inputDeviceName))
                devices.setAudioDeviceSetup (juce::AudioDeviceManager::AudioDeviceSetup (lostSetup), false);
            else
                lostName.clear();
        }
        if (devices.getCurrentAudioDevice() != nullptr)
            lostName.clear();
        showNotice();
        keepJackConnections (devices.getCurrentAudioDevice());
        keepState (*holder);
    }

    // The show is written to the settings every two seconds when it changed, not only on
    // quitting: a crash, a kill or a power cut must not take the loaded set with it.
    void keepState (juce::StandalonePluginHolder& holder)
    {
        if (++ticksSinceKept < 8)
            return;
        ticksSinceKept = 0;
        juce::MemoryBlock now;
        holder.processor->getStateInformation (now);
        if (now == keptState)
            return;
        keptState = std::move (now);
        holder.savePluginState();
        saveSettings();
    }

    // The JACK connections, kept with the settings as they change, so that the next start makes
    // them again.
    void keepJackConnections ([[maybe_unused]] juce::AudioIODevice* device)
    {
       #if JUCE_LINUX || JUCE_BSD
        auto* jack = dynamic_cast<JackDevice*> (device);
        if (jack == nullptr || ! jack->hasKeptConnections())
            return;
        auto& file = *settings.getUserSettings();
        const auto text = jack->keptConnectionsText();
        if (file.containsKey (jackConnectionsKey) && file.getValue (jackConnectionsKey) == text)
            return;
        file.setValue (jackConnectionsKey, text);
        jackType->keepConnections (KeptConnections::fromText (text));
        saveSettings();
       #endif
    }

    // The show and the audio setup, written whole or not at all; a failure is said in the
    // header until a later save succeeds, and the file keeps the last good show meanwhile.
    void saveSettings()
    {
        auto& file = *settings.getUserSettings();
        if (! file.needsToBeSaved())
            return;
        const auto problem = savePropertiesAtomically (file);
        if (problem == saveProblem)
            return;
        saveProblem = problem;
        showNotice();
    }

    static bool isJack ([[maybe_unused]] juce::AudioIODevice* device)
    {
       #if JUCE_LINUX || JUCE_BSD
        return dynamic_cast<JackDevice*> (device) != nullptr;
       #else
        return false;
       #endif
    }

    // Said in the window's own header for as long as it holds: without it the pads light up
    // and nothing is heard, with no hint why.
    void showNotice()
    {
        auto* holder = window != nullptr ? window->getPluginHolder() : nullptr;
        auto* frame = holder != nullptr ? dynamic_cast<ScaledEditor*> (holder->processor->getActiveEditor()) : nullptr;
        if (frame == nullptr)
            return;
        auto* device = holder->deviceManager.getCurrentAudioDevice();
        juce::String notice;
       #if JUCE_LINUX || JUCE_BSD
        if (auto* jack = dynamic_cast<JackDevice*> (device); jack != nullptr && jack->waitingForServer())
            notice = juce::String::fromUTF8 ("JACK server stopped \xe2\x80\x94 waiting for it");
       #endif
        if (device == nullptr && lostName.isNotEmpty())
            notice = juce::String::fromUTF8 ("Audio device \xe2\x80\x9c") + lostName
                     + juce::String::fromUTF8 ("\xe2\x80\x9d gone \xe2\x80\x94 waiting for it");
        else if (device == nullptr)
            notice = "No audio output: the pads are not heard.";
        // Said until the user picks another device.
        if (device != fallbackDevice)
            fallbackNote.clear();
        if (notice.isEmpty())
            notice = fallbackNote;
        if (saveProblem.isNotEmpty())
            notice = juce::String::fromUTF8 ("Could not save the show \xe2\x80\x94 ") + saveProblem
                     + (notice.isNotEmpty() ? ". " + notice : juce::String());
        if (notice == saidNotice && frame == noticeFrame)
            return;
        saidNotice = notice;
        noticeFrame = frame;
        if (device == nullptr)
            frame->showNotice (notice, "Audio Settings...", [holder] { holder->showAudioSettingsDialog(); });
        else
            frame->showNotice (notice, {}, nullptr);
    }

    static constexpr double retryMs = 1000.0;
    static constexpr const char* jackConnectionsKey = "jackConnections";

    juce::ApplicationProperties settings;
    std::unique_ptr<AppWindow> window;
    OutputWatch outputWatch;
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;
    juce::String lostType, lostName;
    double nextTryMs = 0.0;
    juce::String saidNotice;
    ScaledEditor* noticeFrame = nullptr;
    juce::MemoryBlock keptState;
    juce::String saveProblem;
    int ticksSinceKept = 0;
    // What the app opened at its start in place of a saved choice that did not open, and the
    // device it opened (compared, never used).
    juce::String fallbackNote;
    const juce::AudioIODevice* fallbackDevice = nullptr;
   #if JUCE_LINUX || JUCE_BSD
    // Owned by the device manager, which outlives every use.
    JackDeviceType* jackType = nullptr;
   #endif
};
} // namespace qn

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new qn::StandaloneApp();
}
