#pragma once

#include <qrencode.h>

namespace qn
{
// libqrencode's two functions the QR code needs, or both null when the library is missing.
// Where the system has it as a shared library (Linux, macOS) it is found when first asked for,
// so that the plug-ins run where it is not installed; elsewhere it is linked in.
struct QrLibrary
{
    decltype (&QRcode_encodeString) encode = nullptr;
    decltype (&QRcode_free) free = nullptr;
};
const QrLibrary& qrLibrary();
} // namespace qn
