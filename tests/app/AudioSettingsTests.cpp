// The app's audio choices against a real JACK server: JACK picked in the framework's own
// settings dialog, and what the app opens when the saved choice does not.
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "plugin/standalone/AudioFallback.h"
#include "plugin/standalone/JackDevice.h"

namespace
{
constexpr const char* clientName = "QN Vorrel audio settings test";

// A dummy-backend server of the test's own name, stopped as a user stops it (SIGTERM, which
// lets it remove its shared memory) when the test ends. The names are the same at every run:
// JACK takes back the registry's place of a killed server only for a server of the same name.
class JackServer
{
public:
    JackServer()
    {
        name = "qn-test-app-settings-" + juce::String (++serial);
        ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    }
    ~JackServer() { stop(); }

    bool start()
    {
        const std::string server = name.toStdString();
        const char* args[] = { "jackd", "--no-realtime", "-n", server.c_str(), "-d", "dummy", "-r", "48000", "-p", "256", nullptr };
        if (::posix_spawnp (&pid, "jackd", nullptr, nullptr, const_cast<char* const*> (args), environ) != 0)
            return false;
        for (int i = 0; i < 200; ++i)
        {
            if (qn::JackDeviceType::serverRunning (clientName))
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    }

private:
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        pid = 0;
    }

    static inline int serial = 0;
    juce::String name;
    pid_t pid = 0;
};

// The app's device types: the framework's own (ALSA) and JACK, added as the app adds it.
struct Devices
{
    Devices()
    {
        manager.initialiseWithDefaultDevices (0, 4);
        auto jack = std::make_unique<qn::JackDeviceType> (clientName,
                                                          juce::StringArray { "Main L", "Main R", "Speaker L", "Speaker R" },
                                                          midi);
        jack->scanForDevices();
        manager.addAudioDeviceType (std::move (jack));
    }
    ~Devices() { manager.closeAudioDevice(); }

    bool onJack()
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->getTypeName() == "JACK" && device->isOpen();
    }

    juce::MidiMessageCollector midi;
    juce::AudioDeviceManager manager;
};

void forEachCombo (juce::Component& parent, const std::function<void (juce::ComboBox&)>& visit)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
            visit (*combo);
        forEachCombo (*child, visit);
    }
}

// Picks the item of that text in whichever of the dialog's boxes offers it, as a click would;
// false when none offers it.
bool pick (juce::Component& dialog, const juce::String& item)
{
    juce::ComboBox* found = nullptr;
    int id = 0;
    forEachCombo (dialog, [&] (juce::ComboBox& combo)
    {
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (found == nullptr && combo.getItemText (i) == item)
            {
                found = &combo;
                id = combo.getItemId (i);
            }
    });
    if (found == nullptr)
        return false;
    found->setSelectedId (id, juce::sendNotificationSync);
    return true;
}
} // namespace

TEST (AudioSettings, JackChosenInTheDialogOpensOnceItsServerRuns)
{
    JackServer server;
    // The app started before JACK: the JACK type's list was empty then.
    Devices devices;
    ASSERT_FALSE (devices.onJack());
    ASSERT_TRUE (server.start()) << "jackd did not start";

    juce::AudioDeviceSelectorComponent dialog (devices.manager, 0, 0, 0, 4, true, false, false, false);
    dialog.setSize (500, 450);
    ASSERT_TRUE (pick (dialog, "JACK")) << "the dialog offers no JACK type";
    devices.manager.dispatchPendingMessages();
    ASSERT_TRUE (pick (dialog, qn::JackDeviceType::deviceName)) << "the dialog offers no JACK server once it runs";
    devices.manager.dispatchPendingMessages();

    EXPECT_TRUE (devices.onJack()) << "the device manager said: the device did not open";
    const auto setup = devices.manager.getAudioDeviceSetup();
    EXPECT_EQ (setup.outputDeviceName, qn::JackDeviceType::deviceName);
    EXPECT_EQ (devices.manager.getAudioDeviceSetup().outputChannels.countNumberOfSetBits(), 4);

    // What the dialog saved opens again at the next start.
    const auto saved = devices.manager.createStateXml();
    ASSERT_NE (saved, nullptr);
    Devices next;
    next.manager.initialise (0, 4, saved.get(), false);
    EXPECT_TRUE (next.onJack());
}

TEST (AudioSettings, ASavedChoiceThatDoesNotOpenGivesWayToJackOrNothing)
{
    // What a failed choice leaves in the settings: the JACK type with no device names.
    const auto failed = juce::parseXML (R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="" audioInputDeviceName=""/>)");
    ASSERT_NE (failed, nullptr);

    JackServer server;
    {
        // Without a server, and without a sound card on this machine, nothing opens, and
        // nothing claims to have.
        Devices devices;
        devices.manager.initialise (0, 4, failed.get(), true);
        EXPECT_EQ (qn::openFirstWorkingOutput (devices.manager, { "JACK", "ALSA", "No such type" }), juce::String());
        EXPECT_EQ (devices.manager.getCurrentAudioDevice(), nullptr);
    }
    ASSERT_TRUE (server.start()) << "jackd did not start";
    Devices devices;
    devices.manager.initialise (0, 4, failed.get(), true);
    ASSERT_EQ (devices.manager.getCurrentAudioDevice(), nullptr) << "the failed choice opened by itself";
    EXPECT_EQ (qn::openFirstWorkingOutput (devices.manager, { "JACK", "ALSA" }), "JACK");
    EXPECT_TRUE (devices.onJack());
    // The working device is the choice kept from now on.
    const auto kept = devices.manager.createStateXml();
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getStringAttribute ("audioOutputDeviceName"), qn::JackDeviceType::deviceName);
}
