#include "engine/shared/SharedFiles.h"

namespace qn
{
TriggerFile* extTrigger()
{
    static auto* const file = static_cast<TriggerFile*> (
        mapSharedFile (sharedDir(), TriggerFile::fileName, sizeof (TriggerFile)));
    return file;
}

MeasureTable* measureTable()
{
    static auto* const table = static_cast<MeasureTable*> (
        mapSharedFile (sharedDir(), MeasureTable::fileName, sizeof (MeasureTable)));
    return table;
}

CycleFile* cycleFile()
{
    static auto* const file = static_cast<CycleFile*> (
        mapSharedFile (sharedDir(), CycleFile::fileName, sizeof (CycleFile)));
    return file;
}

} // namespace qn
