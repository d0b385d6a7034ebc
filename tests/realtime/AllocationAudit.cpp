/*
 * Replaces the program's malloc family with versions that count a call if the calling thread has
 * an audit open, then pass it on to glibc. The open flag belongs to each thread, but the totals
 * are shared, so one thread can read what another did. Reset the totals before the audited work
 * and read them once it has finished.
 */
#include "AllocationAudit.h"

#include <atomic>
#include <cstdlib>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
thread_local bool auditing = false;
std::atomic<size_t> allocations { 0 };
std::atomic<size_t> frees { 0 };

void countAllocation()
{
    if (auditing)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

// Freeing null releases nothing, so it is not counted.
void countFree (void* p)
{
    if (auditing && p != nullptr)
        frees.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

// glibc lets a program replace the malloc family; the originals stay reachable as __libc_*.
extern "C"
{
void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

// Counts as one allocation and never as a free, even when the block moves or shrinks.
void* realloc (void* p, size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    countAllocation();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12 /* ENOMEM */;
}

void free (void* p)
{
    countFree (p);
    __libc_free (p);
}
}

namespace qn::test
{
AllocationAudit::AllocationAudit()
{
    // A flag and not a depth: the end of an inner audit would also close an outer one on the same
    // thread.
    auditing = true;
}

AllocationAudit::~AllocationAudit()
{
    auditing = false;
}

size_t auditedAllocations()
{
    return allocations.load();
}

size_t auditedFrees()
{
    return frees.load();
}

void resetAuditCounts()
{
    allocations = 0;
    frees = 0;
}
} // namespace qn::test
