#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#if ! defined(_WIN32) // POSIX only
 #include <sys/mount.h>
#endif

#include "Fixtures.h"
#include "engine/state/PropertiesSave.h"

// The app's settings hold the show and the audio setup: a save is whole, or the file keeps
// the last good one.
namespace
{
using namespace qn::test;

std::unique_ptr<juce::PropertiesFile> settingsIn (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    return std::make_unique<juce::PropertiesFile> (file, options);
}

TEST (PropertiesSave, TheFrameworkReadsBackWhatIsSaved)
{
    TempFolder temp;
    const auto file = temp.file ("deep/QN Vorrel.settings");
    {
        auto settings = settingsIn (file);
        settings->setValue ("audioSetup", "<DEVICESETUP deviceType=\"JACK\"/>");
        settings->setValue ("filterState", juce::String::repeatedString ("AbC+/=", 2000));
        settings->setValue ("odd", juce::String::fromUTF8 ("\"<&>\" \xc3\xa9"));
        EXPECT_EQ (qn::savePropertiesAtomically (*settings), "");
        EXPECT_FALSE (settings->needsToBeSaved());
    }
    auto again = settingsIn (file);
    EXPECT_EQ (again->getValue ("audioSetup"), "<DEVICESETUP deviceType=\"JACK\"/>");
    EXPECT_EQ (again->getValue ("filterState"), juce::String::repeatedString ("AbC+/=", 2000));
    EXPECT_EQ (again->getValue ("odd"), juce::String::fromUTF8 ("\"<&>\" \xc3\xa9"));
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file left beside it";
}

#if ! defined(_WIN32) // a full disk made by mounting a small tmpfs
TEST (PropertiesSave, AFullDiskKeepsTheLastGoodShow)
{
    TempFolder temp;
    const auto mountPoint = temp.file ("small disk");
    mountPoint.createDirectory();
    if (::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror (errno) << ")";

    const auto file = mountPoint.getChildFile ("QN Vorrel.settings");
    auto settings = settingsIn (file);
    settings->setValue ("filterState", "the show as it was");
    ASSERT_EQ (qn::savePropertiesAtomically (*settings), "");
    const auto good = file.loadFileAsString();

    // A show that no longer fits beside the old one.
    settings->setValue ("filterState", juce::String::repeatedString ("0123456789", 8000));
    const auto problem = qn::savePropertiesAtomically (*settings);
    const auto after = file.loadFileAsString();
    const auto files = mountPoint.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
    ::umount (mountPoint.getFullPathName().toRawUTF8());

    EXPECT_TRUE (problem.contains ("No space left on device")) << problem;
    EXPECT_TRUE (settings->needsToBeSaved());
    EXPECT_EQ (after, good);
    EXPECT_EQ (files, 1) << "no temporary file left beside it";
}
#endif
} // namespace
