// The kernel's random bytes, by getentropy(3).
#include "engine/platform/SystemRandom.h"

#include <unistd.h>

namespace qn
{
bool systemRandomBytes (void* data, size_t size)
{
    return ::getentropy (data, size) == 0;
}
} // namespace qn
