// Folders on POSIX systems: opendir(3), each folder known by its device and inode, the
// entry's type from readdir where the file system gives it.
#include "engine/platform/FolderReader.h"

#include <dirent.h>
#include <sys/stat.h>

namespace qn
{
struct FolderReader::Native
{
    DIR* dir = nullptr;
    std::string path;
};

FolderReader::FolderReader (std::unique_ptr<Native> n) : native (std::move (n)) {}

FolderReader::~FolderReader()
{
    ::closedir (native->dir);
}

std::unique_ptr<FolderReader> FolderReader::open (const std::string& path)
{
    auto* dir = ::opendir (path.c_str());
    if (dir == nullptr)
        return nullptr;
    auto native = std::make_unique<Native>();
    native->dir = dir;
    native->path = path;
    return std::unique_ptr<FolderReader> (new FolderReader (std::move (native)));
}

bool FolderReader::identity (std::pair<uint64_t, uint64_t>& id) const
{
    struct stat self {};
    if (::fstat (::dirfd (native->dir), &self) != 0)
        return false;
    id = { (uint64_t) self.st_dev, (uint64_t) self.st_ino };
    return true;
}

bool FolderReader::next (std::string& name, Kind& kind)
{
    while (const auto* entry = ::readdir (native->dir))
    {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        name = n;
        auto type = entry->d_type;
        // A link, or a file system that does not say: ask what the path leads to now.
        if (type == DT_LNK || type == DT_UNKNOWN)
        {
            const auto path = native->path + (native->path.back() == '/' ? "" : "/") + name;
            struct stat target {};
            type = ::stat (path.c_str(), &target) != 0 ? DT_UNKNOWN
                   : S_ISDIR (target.st_mode)          ? DT_DIR
                   : S_ISREG (target.st_mode)          ? DT_REG
                                                       : DT_UNKNOWN;
        }
        kind = type == DT_DIR ? Kind::folder : type == DT_REG ? Kind::file : Kind::other;
        return true;
    }
    return false;
}
} // namespace qn
