#include <gtest/gtest.h>

#include "engine/state/PathNames.h"

namespace
{
// A show saved on one system names its files as that system does; opened on another, a
// missing pad is still shown and searched for by the file's own name.
TEST (PathNames, TheNameIsTheLastPartWhicheverSystemWroteThePath)
{
    struct Case
    {
        const char* path;
        const char* name;
        const char* stem;
    };
    const Case cases[] = {
        { "/Users/me/Show/Applause.wav", "Applause.wav", "Applause" },
        { "C:\\Shows\\Sunday\\Intro.mp3", "Intro.mp3", "Intro" },
        { "d:/mixed\\seps/Bell.flac", "Bell.flac", "Bell" },
        { "\\\\server\\share\\Jingle.ogg", "Jingle.ogg", "Jingle" },
        { "relative/name.with.dots.wav", "name.with.dots.wav", "name.with.dots" },
        { "/folder/.hidden", ".hidden", ".hidden" },
        { "/folder/", "", "" },
        { "plain.aif", "plain.aif", "plain" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (qn::fileNameOfPath (c.path), juce::String (c.name));
        EXPECT_EQ (qn::fileStemOfPath (c.path), juce::String (c.stem));
    }

    // A backslash is part of a name on POSIX systems, unless the path is a Windows one.
   #if JUCE_WINDOWS
    EXPECT_EQ (qn::fileNameOfPath ("/show/odd\\name.wav"), "name.wav");
   #else
    EXPECT_EQ (qn::fileNameOfPath ("/show/odd\\name.wav"), "odd\\name.wav");
   #endif
}
} // namespace
