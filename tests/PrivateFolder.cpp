#include "PrivateFolder.h"

#include <cstdlib>

namespace qn::test
{
namespace
{
void setVariable (const char* name, const juce::String& value)
{
   #if JUCE_WINDOWS
    ::_wputenv_s (juce::String (name).toWideCharPointer(), value.toWideCharPointer());
   #else
    ::setenv (name, value.toRawUTF8(), 1);
   #endif
}

void clearVariable (const char* name)
{
   #if JUCE_WINDOWS
    ::_putenv_s (name, "");
   #else
    ::unsetenv (name);
   #endif
}

// A new folder that only this user can reach.
juce::File newFolder()
{
   #if JUCE_WINDOWS
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qn-test-", {}, false);
    return folder.createDirectory() ? folder : juce::File();
   #else
    char name[] = "/tmp/qn-test-XXXXXX";
    return ::mkdtemp (name) != nullptr ? juce::File (name) : juce::File();
   #endif
}
} // namespace

PrivateFolder::PrivateFolder (const char* variableName)
    : variable (variableName),
      previous (juce::SystemStats::getEnvironmentVariable (variableName, {})),
      hadPrevious (std::getenv (variableName) != nullptr)
{
    folder = newFolder();
    setVariable (variable, folder.getFullPathName());
}

PrivateFolder::~PrivateFolder()
{
    if (hadPrevious)
        setVariable (variable, previous);
    else
        clearVariable (variable);
    folder.deleteRecursively();
}

void unsetVariable (const char* name)
{
    clearVariable (name);
}
} // namespace qn::test
