// New files on POSIX systems: open(2) with O_EXCL and O_NOFOLLOW, fsync(2), and hard links to
// name a file without replacing another.
#include "engine/platform/NewFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qn
{
struct NewFile::Native
{
    int fd = -1;
};

NewFile::NewFile (std::unique_ptr<Native> n) : native (std::move (n)) {}

NewFile::~NewFile()
{
    if (native->fd >= 0)
        ::close (native->fd);
}

std::unique_ptr<NewFile> NewFile::create (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    auto native = std::make_unique<Native>();
    native->fd = fd;
    return std::unique_ptr<NewFile> (new NewFile (std::move (native)));
}

bool NewFile::write (const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (native->fd, data, size);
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

bool NewFile::flush()
{
    return ::fsync (native->fd) == 0;
}

int64_t NewFile::sizeOnDisk() const
{
    struct stat status {};
    return ::fstat (native->fd, &status) == 0 ? (int64_t) status.st_size : -1;
}

void NewFile::setModificationTime (int64_t milliseconds)
{
    const struct timespec times[2] = { { 0, UTIME_OMIT },
                                       { (time_t) (milliseconds / 1000), (long) (milliseconds % 1000) * 1000000 } };
    ::futimens (native->fd, times);
}

bool NewFile::close()
{
    const int fd = native->fd;
    native->fd = -1;
    return ::close (fd) == 0;
}

// A hard link fails when the name exists; where the file system has no links (FAT, exFAT), a
// rename after one more look.
bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName(), target = to.getFullPathName();
    if (::link (source.toRawUTF8(), target.toRawUTF8()) == 0)
    {
        ::unlink (source.toRawUTF8());
        return true;
    }
    if (errno == EEXIST || to.exists())
    {
        errno = EEXIST;
        return false;
    }
    return ::rename (source.toRawUTF8(), target.toRawUTF8()) == 0;
}

bool renameReplacing (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool removeFile (const juce::File& file)
{
    return ::unlink (file.getFullPathName().toRawUTF8()) == 0;
}
} // namespace qn
