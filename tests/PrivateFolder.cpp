/*
 * Remembers the variable's old value at construction and puts it back at destruction, before the
 * folder is deleted.
 */
#include "PrivateFolder.h"

#include <cstdlib>

namespace qn::test
{
PrivateFolder::PrivateFolder (const char* variableName)
    : variable (variableName),
      previous (juce::SystemStats::getEnvironmentVariable (variableName, {})),
      hadPrevious (std::getenv (variableName) != nullptr)
{
    char name[] = "/tmp/qn-test-XXXXXX";
    if (::mkdtemp (name) != nullptr)
        folder = juce::File (name);
    ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
}

PrivateFolder::~PrivateFolder()
{
    // A variable set to empty text differs from an unset one, so previous alone cannot decide.
    if (hadPrevious)
        ::setenv (variable, previous.toRawUTF8(), 1);
    else
        ::unsetenv (variable);
    folder.deleteRecursively();
}
} // namespace qn::test
