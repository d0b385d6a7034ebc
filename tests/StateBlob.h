#pragma once

#include <juce_core/juce_core.h>

namespace qn::test
{
// A state blob in the plug-in's binary wrapping ("VC2!", the text's length, the text, a zero)
// around any XML text, as a host would hand it back.
inline juce::MemoryBlock stateBlob (const juce::String& xml)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return blob;
}
} // namespace qn::test
