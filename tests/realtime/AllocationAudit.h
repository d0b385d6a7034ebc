#pragma once

#include <cstddef>

namespace qn::test
{
// Counts heap allocations and frees made by the calling thread while an audit is open.
// Every malloc-family call of this program passes through the counting hooks, including
// operator new and delete, which the C++ runtime builds on malloc and free.
struct AllocationAudit
{
    AllocationAudit();
    ~AllocationAudit();
    AllocationAudit (const AllocationAudit&) = delete;
    AllocationAudit& operator= (const AllocationAudit&) = delete;
};

size_t auditedAllocations();
size_t auditedFrees();
void resetAuditCounts();
} // namespace qn::test
