#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include "Fixtures.h"
#include "StateBlob.h"
#include "engine/relink/CollectSet.h"
#include "engine/relink/Fingerprint.h"
#include "engine/state/PlainFile.h"

// A named pipe given as a pad's file (by a session, a preset, a drop) passes
// juce::File::existsAsFile, and opening it blocks until another program writes to it. Nothing
// the player does with such a path may wait: each is refused at once, as a file it cannot use.
namespace
{
using namespace qn::test;

juce::File makePipe (const juce::File& file)
{
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    return file;
}

// Runs `work` on a thread of its own; if it has not returned within a generous minute, opens
// the pipe for it (so that the test ends rather than hangs) and says it waited.
bool returnsWithoutWaiting (const juce::File& pipe, const std::function<void()>& work)
{
    auto done = std::async (std::launch::async, work);
    if (done.wait_for (std::chrono::seconds (60)) == std::future_status::ready)
        return true;
    const auto fd = ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR);
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    ::close (fd);
    done.wait();
    return false;
}

TEST (PlainFiles, APipeIsNeverOpened)
{
    TempFolder temp;
    const auto pipe = makePipe (temp.file ("Applause.wav"));
    ASSERT_TRUE (pipe.existsAsFile()) << "the framework takes a pipe for a file";
    EXPECT_FALSE (qn::isPlainFile (pipe));
    EXPECT_FALSE (qn::isPlainFile (temp.folder));
    EXPECT_FALSE (qn::isPlainFile (temp.file ("none.wav")));
    EXPECT_TRUE (qn::isPlainFile (writeAudio (temp.file ("tone.wav"), Codec::wav, 48000.0, 2, 4800,
                                              [] (int, int64_t) { return 0.1f; })));

    Harness h;
    struct Case
    {
        const char* what;
        std::function<bool()> refused;
    };
    const Case cases[] = {
        { "a pad loaded from it", [&] { return ! h.processor.show().loadPad (0, pipe); } },
        { "its print", [&] { return ! qn::fingerprintOfFile (pipe).has_value(); } },
        { "a preset file that is a pipe", [&] { return ! h.processor.show().openPresetFile (makePipe (temp.file ("Show.xml"))); } },
        { "a pad of a session restored", [&] {
              const auto blob = stateBlob ("<QNPads file1=\"" + pipe.getFullPathName() + "\"/>");
              h.processor.setStateInformation (blob.getData(), (int) blob.getSize());
              return h.processor.show().padView (0).missing;
          } },
        { "a pad loaded in the background", [&] {
              h.processor.show().loadPadsInBackground (3, { pipe });
              finishLoads (h.processor);
              return ! h.processor.show().padView (3).hasContent();
          } },
        { "a pad's file collected", [&] {
              qn::CollectSet set;
              set.name = "Show";
              qn::PresetPad pad;
              pad.pad = 0;
              pad.file = pipe.getFullPathName();
              set.pads = { { pad, false } };
              const auto outcome = set.run (temp.file ("stick"));
              return ! outcome.done && outcome.problem.contains ("Not a plain file");
          } },
    };
    for (const auto& c : cases)
    {
        bool refused = false;
        EXPECT_TRUE (returnsWithoutWaiting (pipe, [&] { refused = c.refused(); })) << c.what << ": waited on the pipe";
        EXPECT_TRUE (refused) << c.what;
    }
}
} // namespace
