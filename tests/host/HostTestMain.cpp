#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "../PrivateFolder.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    // The loaded plug-ins map their shared files, and keep presets and the window size, in
    // folders of this run's own.
   #if JUCE_WINDOWS
    const qn::test::PrivateFolder shared ("LOCALAPPDATA");
    const qn::test::PrivateFolder settings ("APPDATA");
   #else
    const qn::test::PrivateFolder shared ("TMPDIR");
    const qn::test::PrivateFolder home ("HOME");
    // Settings go to the private HOME's .config, whatever the desktop session set.
    qn::test::unsetVariable ("XDG_CONFIG_HOME");
   #endif
    // JUCE installs its forgiving X error handler only for applications; windows on a
    // virtual screen need it.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
