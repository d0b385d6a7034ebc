// libqrencode linked in statically: Windows has no system copy to find.
#include "engine/platform/QrLibrary.h"

namespace qn
{
const QrLibrary& qrLibrary()
{
    static const QrLibrary linked { &QRcode_encodeString, &QRcode_free };
    return linked;
}
} // namespace qn
