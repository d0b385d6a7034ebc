#include <gtest/gtest.h>

#if ! defined(_WIN32) // POSIX only
 #include <fcntl.h>
#endif
#if ! defined(_WIN32) // POSIX only
 #include <sys/mman.h>
#endif
#if ! defined(_WIN32) // POSIX only
 #include <sys/stat.h>
#endif
#if ! defined(_WIN32) // POSIX only
 #include <unistd.h>
#endif

#include "Fixtures.h"
#include "engine/shared/SharedFiles.h"

namespace
{
using namespace qn::test;

// The size asked for in every mapping here. The test texts are built around it: 16 characters are
// a wrong size, 32 are the right one.
constexpr size_t size = 32;

// Reads through the file system and not through a mapping, so it shows what another program would
// find in the file.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}

// An empty block counts as all zero, so the callers also check the size.
bool allZero (const juce::MemoryBlock& block)
{
    for (size_t i = 0; i < block.getSize(); ++i)
        if (block[i] != 0)
            return false;
    return true;
}

TEST (SharedFiles, CreatesMissingFilesAsZerosForTheOwnerOnly)
{
    TempFolder temp;
    auto* mapped = static_cast<unsigned char*> (qn::mapSharedFile (temp.folder, "new.bin", size));
    ASSERT_NE (mapped, nullptr);
    const auto file = temp.file ("new.bin");
    EXPECT_EQ (file.getSize(), (juce::int64) size);
    EXPECT_TRUE (allZero (bytesOf (file)));

#if ! defined(_WIN32) // Windows keeps others out by the folder's access list
    struct stat st {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0600u);
#endif

    // Shared: what one mapping writes, another mapping of the same file sees.
    auto* second = static_cast<unsigned char*> (qn::mapSharedFile (temp.folder, "new.bin", size));
    ASSERT_NE (second, nullptr);
    mapped[5] = 42;
    EXPECT_EQ (second[5], 42);
}

TEST (SharedFiles, ReplacesAFileOfTheWrongSizeAndKeepsOneOfTheRightSize)
{
    TempFolder temp;
    const auto stale = temp.file ("stale.bin");
    stale.replaceWithText ("sixteen bytes!!!");
    ASSERT_NE (qn::mapSharedFile (temp.folder, "stale.bin", size), nullptr);
    EXPECT_EQ (stale.getSize(), (juce::int64) size);
    EXPECT_TRUE (allZero (bytesOf (stale)));

    const auto kept = temp.file ("kept.bin");
    kept.replaceWithText ("0123456789abcdef0123456789abcdef");
    auto* mapped = static_cast<const char*> (qn::mapSharedFile (temp.folder, "kept.bin", size));
    ASSERT_NE (mapped, nullptr);
    EXPECT_EQ (std::string (mapped, size), "0123456789abcdef0123456789abcdef");
}

#if ! defined(_WIN32) // POSIX replaces a mapped file; Windows refuses to
TEST (SharedFiles, AReplacedFileLeavesOtherMappingsOfTheOldOneIntact)
{
    // Another program maps a two-page stale file and touches its second page. Had the file
    // been shrunk in place, that touch would kill the program with SIGBUS.
    TempFolder temp;
    const auto stale = temp.file ("stale.bin");
    juce::MemoryBlock twoPages (8192, true);
    twoPages[5000] = 7;
    stale.replaceWithData (twoPages.getData(), twoPages.getSize());
    const int fd = ::open (stale.getFullPathName().toRawUTF8(), O_RDWR);
    ASSERT_GE (fd, 0);
    auto* peer = static_cast<volatile unsigned char*> (::mmap (nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ::close (fd);
    ASSERT_NE ((void*) peer, MAP_FAILED);

    ASSERT_NE (qn::mapSharedFile (temp.folder, "stale.bin", size), nullptr);
    EXPECT_EQ (stale.getSize(), (juce::int64) size);
    EXPECT_EQ (peer[5000], 7);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary file left";
    ::munmap ((void*) peer, 8192);
}
#endif

#if ! defined(_WIN32) // symbolic links, FIFOs and owners as POSIX has them
TEST (SharedFiles, RefusesLinksForeignOwnersAndOddFiles)
{
    TempFolder temp;
    const auto elsewhere = temp.file ("precious.txt");
    elsewhere.replaceWithText ("keep me");

    const auto linkedFolder = temp.file ("linked-folder");
    ASSERT_TRUE (temp.file ("real-folder").createDirectory());
    ASSERT_EQ (::symlink (temp.file ("real-folder").getFullPathName().toRawUTF8(),
                          linkedFolder.getFullPathName().toRawUTF8()), 0);

    const auto withLink = temp.file ("with-link");
    ASSERT_TRUE (withLink.createDirectory());
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(),
                          withLink.getChildFile ("shared.bin").getFullPathName().toRawUTF8()), 0);

    const auto withFolder = temp.file ("with-folder");
    ASSERT_TRUE (withFolder.getChildFile ("shared.bin").createDirectory());

    const auto withFifo = temp.file ("with-fifo");
    ASSERT_TRUE (withFifo.createDirectory());
    ASSERT_EQ (::mkfifo (withFifo.getChildFile ("shared.bin").getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* what;
        juce::File folder;
    };
    const Case cases[] = {
        { "folder is a symbolic link", linkedFolder },
        { "file is a symbolic link", withLink },
        { "file is a folder", withFolder },
        { "file is a FIFO", withFifo },
        { "folder does not exist", temp.file ("absent") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qn::mapSharedFile (c.folder, "shared.bin", size), nullptr) << c.what;

    EXPECT_EQ (elsewhere.loadFileAsString(), "keep me") << "a link's target was written";
}
#endif

#if ! defined(_WIN32) // POSIX users
TEST (SharedFiles, RefusesWhatAnotherUserOwns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another user";

    constexpr uid_t nobody = 65534;
    TempFolder temp;
    const auto foreignFolder = temp.file ("foreign-folder");
    ASSERT_TRUE (foreignFolder.createDirectory());
    ASSERT_EQ (::chown (foreignFolder.getFullPathName().toRawUTF8(), nobody, nobody), 0);

    const auto foreignFile = temp.file ("foreign-file");
    ASSERT_TRUE (foreignFile.createDirectory());
    const auto planted = foreignFile.getChildFile ("shared.bin");
    planted.replaceWithText (juce::String::repeatedString ("x", (int) size));
    ASSERT_EQ (::chown (planted.getFullPathName().toRawUTF8(), nobody, nobody), 0);

    EXPECT_EQ (qn::mapSharedFile (foreignFolder, "shared.bin", size), nullptr);
    EXPECT_EQ (qn::mapSharedFile (foreignFile, "shared.bin", size), nullptr);
    EXPECT_EQ (planted.loadFileAsString(), juce::String::repeatedString ("x", (int) size));
}
#endif

#if ! defined(_WIN32) // TMPDIR and POSIX permissions
TEST (SharedFiles, SharedFolderFollowsTmpdirAndIsPrivate)
{
    TempFolder temp;
    const auto previous = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    ::setenv ("TMPDIR", temp.folder.getFullPathName().toRawUTF8(), 1);
    const auto folder = qn::sharedDir();
    ::setenv ("TMPDIR", previous.toRawUTF8(), 1);

    EXPECT_EQ (folder, temp.file ("Quenlith"));
    struct stat st {};
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE (S_ISDIR (st.st_mode));
    EXPECT_EQ (st.st_mode & 0777, 0700u);
}
#endif

#if ! defined(_WIN32) // TMPDIR
TEST (SharedFiles, AStaleTriggerFileIsReplacedWhenAProcessStarts)
{
    TempFolder temp;
    const auto shared = temp.file ("Quenlith");
    ASSERT_TRUE (shared.createDirectory());
    shared.getChildFile ("trigger_v1.bin").replaceWithText ("0123456789abcdef");

    const auto previous = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    ::setenv ("TMPDIR", temp.folder.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    const bool started = child.start (QN_NEW_INSTANCE);
    ::setenv ("TMPDIR", previous.toRawUTF8(), 1);
    ASSERT_TRUE (started);
    EXPECT_TRUE (child.readAllProcessOutput().contains ("trigger mapped"));

    const auto bytes = bytesOf (shared.getChildFile ("trigger_v1.bin"));
    EXPECT_EQ (bytes.getSize(), 32u);
    EXPECT_TRUE (allZero (bytes));
}
#endif
} // namespace
