#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

#include "PrivateFolder.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    // Before any processor exists: the shared files, presets and window size of this run
    // live in folders of its own.
    const qn::test::PrivateFolder shared ("TMPDIR");
    const qn::test::PrivateFolder home ("HOME");
    // Settings go to the private HOME's .config, whatever the desktop session set.
    ::unsetenv ("XDG_CONFIG_HOME");
    // JUCE installs its forgiving X error handler only for applications; windows on a
    // virtual screen need it.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
