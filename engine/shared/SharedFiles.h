#pragma once

#include <juce_core/juce_core.h>

#include "engine/shared/Clocks.h"
#include "engine/shared/Layouts.h"

// The files shared with other programs: their folder and their mappings. Any thread: the
// files are mapped on first use (by the first processor's constructor).
namespace qn
{
// The per-user folder of the shared files: "Quenlith" in $TMPDIR, or in /tmp (on Windows, in
// %LOCALAPPDATA%). Created for its owner only when it does not exist.
juce::File sharedDir();

// Maps `name` in `folder` for reading and writing, shared with other processes, creating
// it as `size` zero bytes when it is absent or of another size. Returns null, leaving the
// feature that needs it inactive, when the folder or the file is a symbolic link (or junction),
// is not owned by this user (on Windows the folder's own access keeps others out; a file of
// another size that another process maps stays as it is there), is not what it should be (a folder, a regular file), or cannot be
// mapped. A mapping is never undone: it lives as long as the process.
void* mapSharedFile (const juce::File& folder, const char* name, size_t size);

// The shared files, each mapped on first use and shared by every instance in the process.
TriggerFile* extTrigger();
MeasureTable* measureTable();
CycleFile* cycleFile();

} // namespace qn
