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
    const auto errors = child.readAllProcessOutput();
    return child.waitForProcessToFinish (60'000) && child.getExitCode() == 0;
}
} // namespace qn::test
