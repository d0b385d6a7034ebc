#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace qn
{
// One folder's entries, read in the order the file system gives them. Paths and names are the
// bytes the system names files with (UTF-8 on Windows, where the system's UTF-16 is converted).
// Any thread but the audio thread; one object on one thread.
class FolderReader
{
public:
    enum class Kind
    {
        folder,
        file,
        other
    };
    static constexpr char separator =
#if defined(_WIN32)
        '\\';
#else
        '/';
#endif

    // Opens the folder; null when it cannot be read (no permission, vanished, not a folder).
    static std::unique_ptr<FolderReader> open (const std::string& path);
    ~FolderReader();

    // What tells this folder from every other on the machine, however many paths lead to it;
    // false when the system cannot say.
    bool identity (std::pair<uint64_t, uint64_t>& id) const;
    // The next entry's name and what it is, links followed ("." and ".." passed over; a link
    // that leads nowhere, or an entry gone meanwhile, as `other`); false at the end.
    bool next (std::string& name, Kind& kind);

    FolderReader (const FolderReader&) = delete;
    FolderReader& operator= (const FolderReader&) = delete;

private:
    struct Native;
    explicit FolderReader (std::unique_ptr<Native>);
    std::unique_ptr<Native> native;
};
} // namespace qn
