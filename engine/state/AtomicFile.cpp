#include "engine/state/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qn
{
bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= (size_t) written;
    }
    return true;
}

bool replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    const auto temporary = target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName(), ".tmp", false);
    const auto temporaryPath = temporary.getFullPathName();

    const int fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    const auto utf8 = text.toUTF8();
    const auto size = utf8.sizeInBytes() - 1;
    // The size read back, too: a file system that takes a write and keeps less must not put a
    // short file in the target's place.
    struct stat written {};
    const bool whole = writeAll (fd, utf8.getAddress(), size) && ::fsync (fd) == 0 && ::fstat (fd, &written) == 0
                       && (written.st_size == (off_t) size || (errno = EIO, false));
    const auto writeError = errno;
    const bool closed = ::close (fd) == 0;

    if (whole && closed && std::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    const auto error = whole ? errno : writeError;
    ::unlink (temporaryPath.toRawUTF8());
    errno = error;
    return false;
}
} // namespace qn
