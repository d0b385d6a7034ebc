#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "../SharedFolder.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    // The loaded plug-ins map their shared files in a folder of this run's own.
    const qn::test::PrivateSharedFolder shared;
    // JUCE installs its forgiving X error handler only for applications; windows on a
    // virtual screen need it.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
