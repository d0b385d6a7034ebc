// The shared files on POSIX systems: a folder of the user's own in the temporary folder, the
// files mapped with mmap.
#include "engine/shared/SharedFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qn
{
namespace
{
// Closes a descriptor when it goes out of scope.
struct Descriptor
{
    explicit Descriptor (int f) : fd (f) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;
    int fd;
};

bool ownedByUs (const struct stat& st)
{
    return st.st_uid == ::geteuid();
}

// Puts a new file of `size` zero bytes in place of `name`. Written beside it and renamed over
// it: another process may have the old file mapped, and shrinking a mapped file in place
// would kill that process with SIGBUS the next time it touched the lost bytes.
bool replaceWithZeros (int dir, const char* name, size_t size)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto temporary = "." + juce::String (name) + "." + juce::String ((int) ::getpid()) + "-"
                               + juce::String (attempt) + ".tmp";
        const int fd = ::openat (dir, temporary.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        const bool sized = ::ftruncate (fd, (off_t) size) == 0;
        ::close (fd);
        if (sized && ::renameat (dir, temporary.toRawUTF8(), dir, name) == 0)
            return true;
        ::unlinkat (dir, temporary.toRawUTF8(), 0);
        return false;
    }
    return false;
}
} // namespace

juce::File sharedDir()
{
    const auto tmp = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    const auto base = tmp.isNotEmpty() ? tmp : juce::String ("/tmp");
    const auto folder = juce::File::createFileWithoutCheckingPath (base).getChildFile ("Quenlith");
    // Owner only: other users of the machine can reach /tmp, but not our files.
    ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}

void* mapSharedFile (const juce::File& folder, const char* name, size_t size)
{
    const Descriptor dir (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat dirStatus {};
    if (dir.fd < 0 || ::fstat (dir.fd, &dirStatus) != 0 || ! S_ISDIR (dirStatus.st_mode) || ! ownedByUs (dirStatus))
        return nullptr;

    // Non-blocking, so that a FIFO planted under the name cannot hang the open.
    auto openFile = [&] { return ::openat (dir.fd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600); };
    auto usable = [&] (int fd, struct stat& status) {
        return fd >= 0 && ::fstat (fd, &status) == 0 && S_ISREG (status.st_mode) && ownedByUs (status);
    };

    Descriptor file (openFile());
    struct stat status {};
    if (! usable (file.fd, status))
        return nullptr;

    if ((size_t) status.st_size != size)
    {
        if (! replaceWithZeros (dir.fd, name, size))
            return nullptr;
        ::close (file.fd);
        file.fd = openFile();
        if (! usable (file.fd, status) || (size_t) status.st_size < size)
            return nullptr;
    }

    void* address = ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    return address == MAP_FAILED ? nullptr : address;
}
} // namespace qn
