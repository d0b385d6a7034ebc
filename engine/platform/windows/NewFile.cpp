// New files on Windows: CreateFileW with CREATE_NEW (UTF-16 names), FlushFileBuffers, and
// MoveFileExW, which names a file without replacing another unless it is told to.
#include "engine/platform/NewFile.h"

#include <cerrno>
#include <windows.h>

namespace qn
{
namespace
{
// The C library's codes for what the Win32 calls report, so that messages read alike.
bool failed()
{
    switch (::GetLastError())
    {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_WRITE_PROTECT: errno = EACCES; break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_NAME: errno = ENAMETOOLONG; break;
        default: errno = EIO; break;
    }
    return false;
}

const wchar_t* wide (const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}
} // namespace

struct NewFile::Native
{
    HANDLE handle = INVALID_HANDLE_VALUE;
};

NewFile::NewFile (std::unique_ptr<Native> n) : native (std::move (n)) {}

NewFile::~NewFile()
{
    if (native->handle != INVALID_HANDLE_VALUE)
        ::CloseHandle (native->handle);
}

std::unique_ptr<NewFile> NewFile::create (const juce::File& file)
{
    const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                                       0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        failed();
        return nullptr;
    }
    auto native = std::make_unique<Native>();
    native->handle = handle;
    return std::unique_ptr<NewFile> (new NewFile (std::move (native)));
}

bool NewFile::write (const char* data, size_t size)
{
    while (size > 0)
    {
        const auto chunk = (DWORD) std::min (size, (size_t) 1 << 30);
        DWORD written = 0;
        if (! ::WriteFile (native->handle, data, chunk, &written, nullptr))
            return failed();
        if (written == 0)
        {
            errno = EIO;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool NewFile::flush()
{
    return ::FlushFileBuffers (native->handle) || failed();
}

int64_t NewFile::sizeOnDisk() const
{
    LARGE_INTEGER size {};
    return ::GetFileSizeEx (native->handle, &size) ? (int64_t) size.QuadPart : (failed(), -1);
}

void NewFile::setModificationTime (int64_t milliseconds)
{
    // FILETIME counts 100 ns from 1601.
    const auto ticks = (ULONGLONG) milliseconds * 10000u + 116444736000000000ull;
    FILETIME time { (DWORD) ticks, (DWORD) (ticks >> 32) };
    ::SetFileTime (native->handle, nullptr, nullptr, &time);
}

bool NewFile::close()
{
    const auto handle = native->handle;
    native->handle = INVALID_HANDLE_VALUE;
    return ::CloseHandle (handle) || failed();
}

bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    return ::MoveFileExW (wide (from), wide (to), MOVEFILE_WRITE_THROUGH) || failed();
}

bool renameReplacing (const juce::File& from, const juce::File& to)
{
    return ::MoveFileExW (wide (from), wide (to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) || failed();
}

bool removeFile (const juce::File& file)
{
    return ::DeleteFileW (wide (file)) || failed();
}
} // namespace qn
