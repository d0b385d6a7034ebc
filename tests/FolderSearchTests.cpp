#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "Fixtures.h"
#include "engine/relink/FolderSearch.h"
#include "engine/relink/MissingFiles.h"

namespace
{
using namespace qn::test;

juce::File makeFile (const juce::File& file, const juce::String& text = "x")
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

void makeLink (const juce::File& target, const juce::File& link)
{
    link.getParentDirectory().createDirectory();
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
}

// The paths the search finds for names folded alike to `name`, and its outcome.
struct Found
{
    std::multiset<juce::String> paths;
    qn::FolderSearch::Outcome outcome;
};

Found searchFor (const juce::File& folder, const char* name, std::function<bool (int64_t)> keepGoing = {})
{
    Found result;
    qn::FolderSearch search;
    const auto wanted = qn::foldName (name);
    search.wanted = [wanted] (const char* entry) { return qn::foldName (entry) == wanted; };
    search.found = [&result] (const juce::File& file) { result.paths.insert (file.getFullPathName()); };
    search.keepGoing = std::move (keepGoing);
    result.outcome = search.run (folder);
    return result;
}

TEST (FolderSearch, FindsFilesByNameInEveryFolderOnce)
{
    TempFolder temp;
    const auto root = temp.file ("show");
    const auto a = makeFile (root.getChildFile ("Kick.WAV"));
    const auto b = makeFile (root.getChildFile ("one/two/three/kick.wav"));
    makeFile (root.getChildFile ("one/kick.wav.bak"));
    makeFile (root.getChildFile ("one/snare.wav"));
    // A folder named like the file is not a file.
    root.getChildFile ("one/two/kick.wav").createDirectory();

    const auto found = searchFor (root, "kick.wav");
    EXPECT_EQ (found.paths, (std::multiset<juce::String> { a.getFullPathName(), b.getFullPathName() }));
    EXPECT_EQ (found.outcome.foldersSkipped, 0);
    EXPECT_FALSE (found.outcome.stopped);
    EXPECT_EQ (qn::foldName ("Ab\xc3\x89Z.wav"), "ab\xc3\x89z.wav");
}

TEST (FolderSearch, HostileTreesEndSafely)
{
    TempFolder temp;
    const auto root = temp.file ("chosen");
    const auto outside = temp.file ("outside");
    const auto inner = makeFile (root.getChildFile ("a/b/kick.wav"));

    // Loops: a link to the chosen folder, to a parent, to itself; links that lead nowhere.
    makeLink (root, root.getChildFile ("a/b/back to the top"));
    makeLink (root.getChildFile ("a"), root.getChildFile ("a/b/c/up two"));
    makeLink (root.getChildFile ("a/self"), root.getChildFile ("a/self"));
    makeLink (temp.file ("nowhere"), root.getChildFile ("a/kick.wav"));
    // A link the user put there leads outside the chosen folder, and is followed; the folder
    // beside it that nothing links to is not read.
    const auto linked = makeFile (outside.getChildFile ("kick.wav"));
    makeLink (outside, root.getChildFile ("a/to outside"));
    makeFile (temp.file ("beside/kick.wav"));
    // A named pipe with the wanted name is no file to read (opening it would wait for ever).
    ASSERT_EQ (::mkfifo (root.getChildFile ("kick.wav").getFullPathName().toRawUTF8(), 0644), 0);

    const auto found = searchFor (root, "kick.wav");
    std::set<juce::String> distinct;
    for (const auto& path : found.paths)
    {
        char real[PATH_MAX];
        ASSERT_NE (::realpath (path.toRawUTF8(), real), nullptr);
        distinct.insert (juce::String::fromUTF8 (real));
    }
    EXPECT_EQ (distinct, (std::set<juce::String> { inner.getFullPathName(), linked.getFullPathName() }));
    // Each real folder is read once: the looping links add no second copy.
    EXPECT_EQ (found.paths.size(), 2u);
}

TEST (FolderSearch, NamesInAnyEncodingAreComparedAsBytes)
{
    TempFolder temp;
    const auto root = temp.folder.getFullPathName().toStdString() + "/names";
    ::mkdir (root.c_str(), 0755);
    const auto touch = [] (const std::string& path) { ::close (::open (path.c_str(), O_CREAT | O_WRONLY, 0644)); };
    // Latin-1 and broken UTF-8 beside the UTF-8 name wanted.
    touch (root + "/caf\xe9.wav");
    touch (root + "/caf\xc3\xa9.wav");
    ::mkdir ((root + "/\xff\xfe").c_str(), 0755);
    touch (root + "/\xff\xfe/caf\xc3\xa9.wav");
    touch (root + "/\xff\xfe/\x80\x81.wav");

    const auto found = searchFor (juce::File (juce::String::fromUTF8 (root.c_str())), "caf\xc3\xa9.wav");
    ASSERT_EQ (found.paths.size(), 1u);
    EXPECT_TRUE (juce::File (*found.paths.begin()).existsAsFile());
    // The same name under a folder the framework cannot name is counted, not opened.
    EXPECT_EQ (found.outcome.filesUnusable, 1);
}

TEST (FolderSearch, UnreadableFoldersAreSkipped)
{
    TempFolder temp;
    const auto root = temp.file ("show");
    const auto kept = makeFile (root.getChildFile ("open/kick.wav"));
    makeFile (root.getChildFile ("closed/kick.wav"));
    for (const auto* folder : { "", "open", "closed" })
        ::chmod (root.getChildFile (folder).getFullPathName().toRawUTF8(), 0755);
    ::chmod (root.getChildFile ("closed").getFullPathName().toRawUTF8(), 0);

    // Root reads every folder: the search runs as nobody for the closed one to be closed, and
    // the private folders above the test's may be passed through meanwhile.
    const auto wasRoot = ::geteuid() == 0;
    std::vector<std::pair<juce::File, mode_t>> opened;
    if (wasRoot)
    {
        for (auto f = temp.folder; f.getParentDirectory() != f; f = f.getParentDirectory())
        {
            struct stat info {};
            // Nobody keeps root's groups: the group's bits count too.
            if (::stat (f.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & 0055) != 0055)
            {
                opened.emplace_back (f, info.st_mode & 07777);
                ::chmod (f.getFullPathName().toRawUTF8(), (info.st_mode & 07777) | 0055);
            }
        }
        ASSERT_EQ (::seteuid (65534), 0);
    }
    const auto found = searchFor (root, "kick.wav");
    if (wasRoot)
    {
        ASSERT_EQ (::seteuid (0), 0);
    }
    for (const auto& [f, mode] : opened)
        ::chmod (f.getFullPathName().toRawUTF8(), mode);
    ::chmod (root.getChildFile ("closed").getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (found.paths, (std::multiset<juce::String> { kept.getFullPathName() }));
    EXPECT_EQ (found.outcome.foldersSkipped, 1);
    EXPECT_EQ (searchFor (temp.file ("no such folder"), "kick.wav").outcome.foldersSkipped, 1);
}

TEST (FolderSearch, FilesAndFoldersThatVanishMeanwhileArePassedOver)
{
    TempFolder temp;
    const auto root = temp.file ("show");
    const auto kept = makeFile (root.getChildFile ("open/kick.wav"));
    for (int i = 0; i < 20; ++i)
        makeFile (root.getChildFile ("going " + juce::String (i) + "/kick.wav"));

    // The first wanted name seen removes the "going" folders, wherever the walk is then: those
    // still to be read are gone when it gets there, and a file just seen may be gone too.
    qn::FolderSearch search;
    std::vector<juce::File> paths;
    search.wanted = [&root] (const char* name)
    {
        for (int i = 0; i < 20; ++i)
            root.getChildFile ("going " + juce::String (i)).deleteRecursively();
        return juce::String (name) == "kick.wav";
    };
    search.found = [&paths] (const juce::File& file) { paths.push_back (file); };
    const auto outcome = search.run (root);

    EXPECT_NE (std::find (paths.begin(), paths.end(), kept), paths.end());
    EXPECT_LE (paths.size(), 2u);
    EXPECT_GE (outcome.foldersSkipped, 18);
}

TEST (FolderSearch, AHundredThousandFilesWithProgressAndAStop)
{
    TempFolder temp;
    const auto root = temp.file ("big");
    const auto base = root.getFullPathName().toStdString();
    ::mkdir (base.c_str(), 0755);
    for (int d = 0; d < 100; ++d)
    {
        const auto dir = base + "/folder " + std::to_string (d);
        ::mkdir (dir.c_str(), 0755);
        for (int f = 0; f < 1000; ++f)
            ::close (::open ((dir + "/take " + std::to_string (f) + ".wav").c_str(), O_CREAT | O_WRONLY, 0644));
    }
    const auto wantedFile = makeFile (root.getChildFile ("folder 57/the one.wav"));

    std::vector<int64_t> reports;
    const auto found = searchFor (root, "the one.wav", [&reports] (int64_t seen)
                                  {
                                      reports.push_back (seen);
                                      return true;
                                  });
    EXPECT_EQ (found.paths, (std::multiset<juce::String> { wantedFile.getFullPathName() }));
    EXPECT_EQ (found.outcome.entriesSeen, 100'000 + 100 + 1);
    EXPECT_GE (reports.size(), 20u);
    EXPECT_TRUE (std::is_sorted (reports.begin(), reports.end()));

    const auto stopped = searchFor (root, "the one.wav", [] (int64_t seen) { return seen < 10'000; });
    EXPECT_TRUE (stopped.outcome.stopped);
    EXPECT_LT (stopped.outcome.entriesSeen, 20'000);
}

TEST (FolderSearch, DepthIsBounded)
{
    TempFolder temp;
    auto deep = temp.file ("deep");
    for (int depth = 0; depth < 10; ++depth)
        deep = deep.getChildFile ("d");
    makeFile (deep.getChildFile ("kick.wav"));

    qn::FolderSearch search;
    int found = 0;
    search.wanted = [] (const char*) { return true; };
    search.found = [&found] (const juce::File&) { ++found; };
    search.maxDepth = 9;
    search.run (temp.file ("deep"));
    EXPECT_EQ (found, 0);
    search.maxDepth = 10;
    search.run (temp.file ("deep"));
    EXPECT_EQ (found, 1);
}

TEST (MissingFiles, TheSameFileIsToldFromOneThatOnlySharesItsName)
{
    TempFolder temp;
    const auto original = makeFile (temp.file ("before/kick.wav"), "the kick");
    const auto snareBefore = makeFile (temp.file ("before/snare.wav"), "the snare");
    const auto hatBefore = makeFile (temp.file ("before/hat.wav"), "the hat");
    const auto print = [] (const juce::File& f) { return qn::fingerprintOfFile (f); };
    const std::vector<qn::MissingFile> missing {
        { 0, "/gone/kick.wav", print (original) },
        { 1, "/gone/snare.wav", print (snareBefore) },
        { 2, "/gone/hat.wav", std::nullopt },   // a session from before prints
        { 3, "/other/kick.wav", print (snareBefore) }, // a second pad of the same name
        { 4, "/gone/ride.wav", print (hatBefore) },
    };
    const auto root = temp.file ("after");
    const auto kick = makeFile (root.getChildFile ("x/KICK.wav"), "the kick");
    const auto snare = makeFile (root.getChildFile ("y/snare.wav"), "a new snare");
    const auto hat = makeFile (root.getChildFile ("hat.wav"), "the hat");

    const auto found = qn::findMissingFiles (root, missing, {});
    ASSERT_EQ (found.same.size(), 1u);
    EXPECT_EQ (found.same[0].pad, 0);
    EXPECT_EQ (found.same[0].file, kick);

    std::map<int, juce::File> similar;
    for (const auto& f : found.similar)
        similar[f.pad] = f.file;
    EXPECT_EQ (similar, (std::map<int, juce::File> { { 1, snare }, { 2, hat }, { 3, kick } }));
    EXPECT_FALSE (found.search.stopped);
}
} // namespace
