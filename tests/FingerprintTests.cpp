#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <iterator>
#include <vector>

#include "Fixtures.h"
#include "engine/relink/Fingerprint.h"
#include "engine/relink/FolderMoves.h"

namespace
{
using namespace qn::test;

// The product repeats every 256 bytes, so i >> 9 shifts the values by one every 512 bytes. With
// seed 1, byte 0 is 7 and byte 512 is 8, which shows an edge read from the wrong place.
std::vector<char> pattern (size_t size, unsigned seed)
{
    std::vector<char> bytes (size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char) ((i * 131 + seed * 7 + (i >> 9)) & 0xff);
    return bytes;
}

juce::File write (const juce::File& file, const std::vector<char>& bytes)
{
    // The framework deletes a file it is to fill with nothing.
    file.replaceWithData (bytes.data(), bytes.size());
    // Makes the empty file for size 0; a file that already exists is left as it is.
    file.create();
    return file;
}

// The print worked out from the bytes in memory: the whole of a short file, else the first and
// the last 64 KiB, never overlapping.
uint64_t expectedEdges (const std::vector<char>& bytes)
{
    const size_t edge = (size_t) qn::Fingerprint::edgeBytes;
    // The last edge takes only what the first left over. With 65536-byte edges, a file of 65537
    // bytes gives 65536 and 1, one of 100000 gives 65536 and 34464, and an empty one 0 and 0.
    const auto first = std::min (bytes.size(), edge);
    const auto last = std::min (bytes.size() - first, edge);
    return qn::edgeHash (bytes.data(), first, bytes.data() + bytes.size() - last, last, (int64_t) bytes.size());
}

TEST (Fingerprint, ReadsTheEdgesOfFilesOfEverySize)
{
    TempFolder temp;
    const size_t edge = (size_t) qn::Fingerprint::edgeBytes;
    for (const auto size : { (size_t) 0, (size_t) 1, (size_t) 9, edge - 1, edge, edge + 1, 2 * edge, 2 * edge + 1, 20 * edge + 5 })
    {
        SCOPED_TRACE (size);
        const auto bytes = pattern (size, 1);
        const auto print = qn::fingerprintOfFile (write (temp.file ("f.bin"), bytes));
        ASSERT_TRUE (print.has_value());
        EXPECT_EQ (print->bytes, (int64_t) size);
        EXPECT_EQ (print->edges, expectedEdges (bytes));
        EXPECT_EQ (print->frames, -1);
    }
    EXPECT_FALSE (qn::fingerprintOfFile (temp.file ("not there.wav")).has_value());
    EXPECT_FALSE (qn::fingerprintOfFile (temp.folder).has_value());
#if ! defined(_WIN32) // POSIX named pipes
    // A named pipe is never opened: that would wait for a writer for ever.
    ASSERT_EQ (::mkfifo (temp.file ("pipe.wav").getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_FALSE (qn::fingerprintOfFile (temp.file ("pipe.wav")).has_value());
#endif
}

TEST (Fingerprint, TellsFilesApartByTheirSizeAndEdgesOnly)
{
    TempFolder temp;
    // 1 MiB less two edges of 64 KiB leaves 917504 bytes in the middle that the print does not
    // see.
    const size_t size = 1 << 20;
    const auto original = pattern (size, 2);
    const auto before = *qn::fingerprintOfFile (write (temp.file ("a"), original));

    struct Case
    {
        const char* what;
        size_t at;
        bool tellsApart;
    };
    const Case cases[] = { { "first byte", 0, true },
                           { "last byte of the first edge", 65535, true },
                           { "middle, outside both edges", size / 2, false },
                           { "first byte of the last edge", size - 65536, true },
                           { "last byte", size - 1, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto changed = original;
        // Flipping one bit always changes the byte and keeps the size, so only the edges can tell
        // the files apart.
        changed[c.at] = (char) (changed[c.at] ^ 0x01);
        const auto after = *qn::fingerprintOfFile (write (temp.file ("b"), changed));
        EXPECT_EQ (! before.sameFile (after), c.tellsApart);
    }

    auto longer = original;
    longer.push_back (0);
    EXPECT_FALSE (before.sameFile (*qn::fingerprintOfFile (write (temp.file ("c"), longer))));

    // The decoded length counts only where both prints know it.
    auto decoded = before;
    decoded.frames = 1000;
    // The undecoded print matches both decoded ones, yet these differ from each other. A match
    // therefore does not carry over from one pair to the next, and prints must not be grouped as
    // if it did.
    auto other = decoded;
    other.frames = 1001;
    EXPECT_TRUE (before.sameFile (decoded));
    EXPECT_TRUE (decoded.sameFile (before));
    EXPECT_FALSE (decoded.sameFile (other));
}

TEST (Fingerprint, TextRoundTripsAndHostileTextIsNone)
{
    const qn::Fingerprint print { 123456789, 0x00ab'cdef'0123'4567ull, 441000 };
    // The hash is always 16 lower-case hex digits, padded with zeros; the two numbers around it
    // are plain decimals.
    EXPECT_EQ (qn::fingerprintText (print), "123456789 00abcdef01234567 441000");
    EXPECT_EQ (qn::readFingerprint (qn::fingerprintText (print)), print);
    const qn::Fingerprint undecoded { 0, ~0ull, -1 };
    EXPECT_EQ (qn::fingerprintText (undecoded), "0 ffffffffffffffff -1");
    EXPECT_EQ (qn::readFingerprint ("0 ffffffffffffffff -1"), undecoded);

    // The reader takes only the exact form the writer gives: single spaces, no plus sign, 16
    // lower-case digits, and no negative number but a frame count of -1. The 19-digit size would
    // fit in 64 bits and is refused all the same.
    for (const auto* hostile : { "", " ", "1", "1 00abcdef01234567", "1 00abcdef01234567 2 3", "1 00abcdef0123456 2",
                                 "1 00abcdef012345678 2", "1 00ABCDEF01234567 2", "1 00abcdef0123456g 2", "-1 00abcdef01234567 2",
                                 "+1 00abcdef01234567 2", "1 00abcdef01234567 -2", "1  00abcdef01234567 2", " 1 00abcdef01234567 2",
                                 "1 00abcdef01234567 2 ", "1e3 00abcdef01234567 2", "1234567890123456789 00abcdef01234567 2",
                                 "1 00abcdef01234567 0x10", "\xff\xfe 00abcdef01234567 2", "1\t00abcdef01234567\t2" })
    {
        SCOPED_TRACE (hostile);
        EXPECT_FALSE (qn::readFingerprint (juce::String::fromUTF8 (hostile)).has_value());
    }
}

TEST (FolderMoves, LearnsWhereAFolderWentFromOneFile)
{
    struct Case
    {
        const char* before;
        const char* after;
        const char* from; // empty: no move
        const char* to;
    };
    const Case cases[] = {
        { "/media/old/show/a.wav", "/home/me/show/a.wav", "/media/old", "/home/me" },
        { "/media/old/show/a.wav", "/home/me/renamed/a.wav", "/media/old/show", "/home/me/renamed" },
        { "/media/old/show/sub/a.wav", "/x/show/sub/a.wav", "/media/old", "/x" },
        { "/show/a.wav", "/elsewhere/deeper/show/a.wav", "/show", "/elsewhere/deeper/show" },
        { "/a.wav", "/x/a.wav", "", "" }, // the root itself never moves
        { "/a/b/a.wav", "/a/b/a.wav", "", "" },
        { "/a/b/a.wav", "/a/b/other.wav", "", "" },
        { "relative/a.wav", "/x/a.wav", "", "" },
    };
    for (const auto& c : cases)
    {
        const auto before = nativePath (c.before), after = nativePath (c.after);
        SCOPED_TRACE (before + " -> " + after);
        const auto move = qn::FolderMove::between (before, after);
        if (juce::String (c.from).isEmpty())
        {
            EXPECT_FALSE (move.has_value());
            continue;
        }
        ASSERT_TRUE (move.has_value());
        EXPECT_EQ (move->from, nativePath (c.from));
        EXPECT_EQ (move->to, nativePath (c.to));
        // The file it was learnt from lands where it was found.
        EXPECT_EQ (move->apply (before), after);
    }

    const qn::FolderMove move { nativePath ("/media/old"), nativePath ("/home/me") };
    EXPECT_EQ (move.apply (nativePath ("/media/old/show/b.wav")), nativePath ("/home/me/show/b.wav"));
    EXPECT_FALSE (move.apply (nativePath ("/media/older/show/b.wav")).has_value());
    EXPECT_FALSE (move.apply (nativePath ("/media/old")).has_value());
}

TEST (FolderMoves, KeepTheLatestFewFirst)
{
    qn::FolderMoves moves;
    for (int i = 0; i < qn::FolderMoves::most + 3; ++i)
        moves.learn ({ nativePath ("/old" + juce::String (i)), nativePath ("/new" + juce::String (i)) });
    moves.learn ({ nativePath ("/old5"), nativePath ("/new5") });
    ASSERT_EQ ((int) moves.list().size(), qn::FolderMoves::most);
    EXPECT_EQ (moves.list().front().from, nativePath ("/old5"));
    EXPECT_EQ (moves.list()[1].from, nativePath ("/old" + juce::String (qn::FolderMoves::most + 2)));

    moves.learn ({ nativePath ("/a"), nativePath ("/b") });
    moves.learn ({ nativePath ("/a"), nativePath ("/c") });
    const juce::StringArray expected { nativePath ("/c/x.wav"), nativePath ("/b/x.wav") };
    EXPECT_EQ (moves.placesFor (nativePath ("/a/x.wav")), expected);
    EXPECT_TRUE (moves.placesFor (nativePath ("/z/x.wav")).isEmpty());
}
} // namespace
