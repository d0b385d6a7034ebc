#include "engine/state/AtomicFile.h"

#include "engine/platform/NewFile.h"

#include <cerrno>

namespace qn
{
bool replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    const auto temporary = target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName(), ".tmp", false);
    auto file = NewFile::create (temporary);
    if (file == nullptr)
        return false;

    const auto utf8 = text.toUTF8();
    const auto size = utf8.sizeInBytes() - 1;
    // The size read back, too: a file system that takes a write and keeps less must not put a
    // short file in the target's place.
    const bool whole = file->write (utf8.getAddress(), size) && file->flush()
                       && (file->sizeOnDisk() == (int64_t) size || (errno = EIO, false));
    const auto writeError = errno;
    const bool closed = file->close();

    if (whole && closed && renameReplacing (temporary, target))
        return true;

    const auto error = whole ? errno : writeError;
    removeFile (temporary);
    errno = error;
    return false;
}
} // namespace qn
