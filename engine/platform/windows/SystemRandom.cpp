// The system's preferred random generator, by BCryptGenRandom.
#include "engine/platform/SystemRandom.h"

#include <windows.h>
#include <bcrypt.h>

namespace qn
{
bool systemRandomBytes (void* data, size_t size)
{
    return BCRYPT_SUCCESS (::BCryptGenRandom (nullptr, static_cast<PUCHAR> (data), (ULONG) size,
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}
} // namespace qn
