/*
 * Takes a snapshot of the process from /proc/self: memory from the statm line, descriptors and
 * threads by counting folder entries.
 */
#include "bench/soak/ProcessFigures.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>

namespace qn::soak
{
namespace
{
int entriesIn (const char* folder)
{
    int count = 0;
    if (DIR* dir = ::opendir (folder))
    {
        // Skips "." and "..", which readdir also returns; a folder that fails to open counts as 0.
        while (const auto* entry = ::readdir (dir))
            count += entry->d_name[0] != '.';
        ::closedir (dir);
    }
    return count;
}
} // namespace

ProcessFigures ProcessFigures::now()
{
    ProcessFigures figures;
    if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
    {
        // statm counts pages, so 2560 resident pages of 4096 bytes give 10485760 bytes; an
        // unreadable line leaves 0.
        long long size = 0, resident = 0;
        if (std::fscanf (statm, "%lld %lld", &size, &resident) == 2)
            figures.residentBytes = resident * ::sysconf (_SC_PAGESIZE);
        std::fclose (statm);
    }
    // The folder's own descriptor, open while it is read, is one of its entries.
    figures.openFiles = entriesIn ("/proc/self/fd") - 1;
    figures.threads = entriesIn ("/proc/self/task");
    return figures;
}
} // namespace qn::soak
