#pragma once
// Maps the first `size` bytes of an existing file, shared with every other process that maps
// it, as a peer of our own would that knows only the file's layout; null on failure.
#include <cstddef>

#if defined(_WIN32)
 #include <windows.h>

inline void* mapFile (const char* path, size_t size, bool writable)
{
    const auto file = ::CreateFileA (path, GENERIC_READ | (writable ? GENERIC_WRITE : 0),
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    const auto section = ::CreateFileMappingA (file, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
    ::CloseHandle (file);
    if (section == nullptr)
        return nullptr;
    void* view = ::MapViewOfFile (section, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, size);
    ::CloseHandle (section);
    return view;
}
#else
 #include <fcntl.h>
 #include <sys/mman.h>
 #include <unistd.h>

inline void* mapFile (const char* path, size_t size, bool writable)
{
    const int fd = ::open (path, writable ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return nullptr;
    void* view = ::mmap (nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    ::close (fd);
    return view == MAP_FAILED ? nullptr : view;
}
#endif
