/*
 * Runs the ffmpeg command as a child process, either for its success alone or to read its loudness
 * meter. Both functions drain the child's error stream first, then wait for its exit within a time
 * limit and take only exit code 0 as success.
 */
#include "FfmpegTool.h"

namespace qn::test
{
bool ffmpeg (const juce::StringArray& arguments)
{
    juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-y" };
    command.addArray (arguments);
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdErr))
        return false;
    // Reading to the end comes before waiting, since a child whose pipe is full would stall and
    // never exit.
    const auto errors = child.readAllProcessOutput();
    return child.waitForProcessToFinish (60'000) && child.getExitCode() == 0;
}
std::optional<R128Summary> ffmpegLoudness (const juce::File& file, const juce::String& filters)
{
    juce::ChildProcess child;
    // The summary is printed at ffmpeg's normal log level, so the log is not limited to errors
    // here. The null output decodes everything and writes no file.
    if (! child.start (juce::StringArray { "ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-i", file.getFullPathName(),
                                           "-af", filters + "aformat=channel_layouts=stereo,ebur128=peak=true", "-f", "null", "-" },
                       juce::ChildProcess::wantStdErr))
        return std::nullopt;
    const auto log = child.readAllProcessOutput();
    if (! child.waitForProcessToFinish (120'000) || child.getExitCode() != 0)
        return std::nullopt;

    // The summary comes last: "I: -23.0 LUFS" under "Integrated loudness", "Peak: -6.0 dBFS"
    // under "True peak".
    const auto summary = log.fromLastOccurrenceOf ("Summary:", false, false);
    // Takes the text between the label and the next space: "I:   -23.0 LUFS" gives "-23.0", and a
    // label not found gives an empty string. Case counts, so "Peak:" passes over the heading "True
    // peak:".
    const auto valueAfter = [&summary] (const char* label)
    {
        return summary.fromFirstOccurrenceOf (label, false, false).trimStart().upToFirstOccurrenceOf (" ", false, false);
    };
    const auto lufs = valueAfter ("I:");
    const auto peak = valueAfter ("Peak:");
    if (lufs.isEmpty() || peak.isEmpty())
        return std::nullopt;
    return R128Summary { lufs.getDoubleValue(), peak.getDoubleValue() };
}
} // namespace qn::test
