/*
 * Saves the picture as a temporary PNG, runs the zbarimg command on it and returns its output.
 */
#include "ZbarReader.h"

namespace qn::test
{
juce::String readWithZbar (const juce::Image& picture)
{
    const auto file = juce::File::createTempFile (".png");
    {
        // The inner scope closes the stream, so the whole picture is on disk before zbarimg opens
        // it.
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
    juce::ChildProcess zbar;
    juce::String read;
    // Only standard output is read, so error messages can't be taken for a code's text.
    if (zbar.start (juce::StringArray { "zbarimg", "--raw", "-q", file.getFullPathName() }, juce::ChildProcess::wantStdOut))
        read = zbar.readAllProcessOutput().trimCharactersAtEnd ("\n");
    file.deleteFile();
    return read;
}
} // namespace qn::test
