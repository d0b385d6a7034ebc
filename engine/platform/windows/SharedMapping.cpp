// The shared files on Windows: "Quenlith" in the user's local application data, which only the
// user (and the system) can reach, the files mapped as named-file sections so that every
// process mapping one sees the same bytes.
#include "engine/shared/SharedFiles.h"

#include <windows.h>

namespace qn
{
namespace
{
// Closes a handle when it goes out of scope, unless it was kept.
struct Handle
{
    explicit Handle (HANDLE h) : handle (h) {}
    ~Handle()
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            ::CloseHandle (handle);
    }
    Handle (const Handle&) = delete;
    Handle& operator= (const Handle&) = delete;
    bool valid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    HANDLE handle;
};

// A real folder or file, not a link or junction that could lead elsewhere.
bool isPlain (HANDLE handle, bool folder)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (! ::GetFileInformationByHandle (handle, &info))
        return false;
    const bool isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && isFolder == folder;
}

HANDLE openPlain (const juce::File& path, DWORD access, DWORD disposition, DWORD flags)
{
    return ::CreateFileW (path.getFullPathName().toWideCharPointer(), access,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                          flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Makes the open file `size` zero bytes. Windows refuses to change the length of a file that
// another process maps, so a file of another size in use elsewhere stays as it is, and this
// process goes without it rather than disturb the other.
bool resizeWithZeros (HANDLE file, size_t size)
{
    LARGE_INTEGER offset {};
    if (! ::SetFilePointerEx (file, offset, nullptr, FILE_BEGIN) || ! ::SetEndOfFile (file))
        return false;
    offset.QuadPart = (LONGLONG) size;
    return ::SetFilePointerEx (file, offset, nullptr, FILE_BEGIN) && ::SetEndOfFile (file);
}
} // namespace

juce::File sharedDir()
{
    const auto local = juce::SystemStats::getEnvironmentVariable ("LOCALAPPDATA", {});
    const auto base = local.isNotEmpty() ? juce::File (local)
                                         : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto folder = base.getChildFile ("Quenlith");
    ::CreateDirectoryW (folder.getFullPathName().toWideCharPointer(), nullptr);
    return folder;
}

void* mapSharedFile (const juce::File& folder, const char* name, size_t size)
{
    const Handle dir (openPlain (folder, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    if (! dir.valid() || ! isPlain (dir.handle, true))
        return nullptr;

    const Handle file (openPlain (folder.getChildFile (name), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL));
    LARGE_INTEGER length {};
    if (! file.valid() || ! isPlain (file.handle, false) || ! ::GetFileSizeEx (file.handle, &length))
        return nullptr;
    if ((size_t) length.QuadPart != size && ! resizeWithZeros (file.handle, size))
        return nullptr;

    // The section keeps the file open after both handles close; the view lives as long as the
    // process.
    const Handle section (::CreateFileMappingW (file.handle, nullptr, PAGE_READWRITE, 0, 0, nullptr));
    if (! section.valid())
        return nullptr;
    return ::MapViewOfFile (section.handle, FILE_MAP_ALL_ACCESS, 0, 0, size);
}
} // namespace qn
