#include "engine/remote/QrCode.h"

#include "engine/platform/QrLibrary.h"

#include <string>

namespace qn
{
std::optional<QrCode> QrCode::of (std::string_view text)
{
    const auto& qr = qrLibrary();
    if (qr.encode == nullptr)
        return std::nullopt;
    const std::string terminated (text);
    QRcode* made = qr.encode (terminated.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (made == nullptr)
        return std::nullopt;
    QrCode code;
    code.side = made->width;
    code.modules.resize ((size_t) (made->width * made->width));
    // The lowest bit of each of libqrencode's bytes is the module's colour.
    for (size_t i = 0; i < code.modules.size(); ++i)
        code.modules[i] = made->data[i] & 1;
    qr.free (made);
    return code;
}
} // namespace qn
