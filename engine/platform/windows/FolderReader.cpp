// Folders on Windows: FindFirstFileExW, each folder known by its volume's serial number and
// its file index, names converted between the system's UTF-16 and UTF-8.
#include "engine/platform/FolderReader.h"

#include <juce_core/juce_core.h>
#include <windows.h>

namespace qn
{
namespace
{
std::wstring wide (const std::string& utf8)
{
    return juce::String::fromUTF8 (utf8.c_str(), (int) utf8.size()).toWideCharPointer();
}

std::string join (const std::string& folder, const std::string& name)
{
    return folder + (folder.back() == '\\' || folder.back() == '/' ? "" : "\\") + name;
}
} // namespace

struct FolderReader::Native
{
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data {};
    bool pending = true;
    std::string path;
};

FolderReader::FolderReader (std::unique_ptr<Native> n) : native (std::move (n)) {}

FolderReader::~FolderReader()
{
    ::FindClose (native->find);
}

std::unique_ptr<FolderReader> FolderReader::open (const std::string& path)
{
    auto native = std::make_unique<Native>();
    native->path = path;
    native->find = ::FindFirstFileExW (wide (join (path, "*")).c_str(), FindExInfoBasic, &native->data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (native->find == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::unique_ptr<FolderReader> (new FolderReader (std::move (native)));
}

bool FolderReader::identity (std::pair<uint64_t, uint64_t>& id) const
{
    const auto handle = ::CreateFileW (wide (native->path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = ::GetFileInformationByHandle (handle, &info);
    ::CloseHandle (handle);
    if (known)
        id = { (uint64_t) info.dwVolumeSerialNumber, ((uint64_t) info.nFileIndexHigh << 32) | info.nFileIndexLow };
    return known;
}

bool FolderReader::next (std::string& name, Kind& kind)
{
    for (;;)
    {
        if (! native->pending && ! ::FindNextFileW (native->find, &native->data))
            return false;
        native->pending = false;
        const auto* n = native->data.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0)))
            continue;
        name = juce::String (n).toStdString();
        auto attributes = native->data.dwFileAttributes;
        // A link or junction: what it leads to now.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            attributes = ::GetFileAttributesW (wide (join (native->path, name)).c_str());
        kind = attributes == INVALID_FILE_ATTRIBUTES            ? Kind::other
               : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? Kind::folder
               : (attributes & FILE_ATTRIBUTE_DEVICE) == 0      ? Kind::file
                                                                : Kind::other;
        return true;
    }
}
} // namespace qn
