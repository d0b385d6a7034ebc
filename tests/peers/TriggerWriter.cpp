// A player in another process, as far as the trigger file sees one: writes <active> (0 or 1)
// into <slot> with a stamp <age ms> older than now, and exits.
//
// usage: trigger_writer <slot> <active> <age ms>
#include <cstdio>
#include <cstdlib>

#include "engine/shared/SharedFiles.h"

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <slot> <active> <age ms>\n", argv[0]);
        return 2;
    }
    const auto slot = std::atoi (argv[1]);
    auto* file = qn::extTrigger();
    if (file == nullptr || slot < 0 || slot >= qn::TriggerFile::slots)
        return 1;
    file->stamp[slot].store (qn::millisecondCounter() - (uint32_t) std::atoi (argv[3]));
    file->active[slot].store (std::atoi (argv[2]));
    return 0;
}
