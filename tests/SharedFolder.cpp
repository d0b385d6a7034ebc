/*
 * Swaps TMPDIR for a fresh folder and puts the old state back at the end.
 */
#include "SharedFolder.h"

#include <cstdlib>

namespace qn::test
{
PrivateSharedFolder::PrivateSharedFolder()
    : previous (juce::SystemStats::getEnvironmentVariable ("TMPDIR", {})),
      hadPrevious (std::getenv ("TMPDIR") != nullptr)
{
    // An array and not a literal pointer, because mkdtemp writes the final name over the X's.
    char name[] = "/tmp/qn-test-shared-XXXXXX";
    if (::mkdtemp (name) != nullptr)
        folder = juce::File (name);
    ::setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
}

PrivateSharedFolder::~PrivateSharedFolder()
{
    if (hadPrevious)
        ::setenv ("TMPDIR", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("TMPDIR");
    folder.deleteRecursively();
}
} // namespace qn::test
