/*
 * Turns text into a grid of modules through libqrencode, which is opened at run time and not
 * linked. The first request looks the library up, and later ones share that result, found or not.
 */
#include "engine/remote/QrCode.h"

#include <dlfcn.h>
#include <qrencode.h>

#include <string>

namespace qn
{
namespace
{
struct Library
{
    decltype (&QRcode_encodeString) encode = nullptr;
    decltype (&QRcode_free) free = nullptr;
};

const Library& library()
{
    static const Library loaded = [] {
        Library found;
        for (const auto* name : { "libqrencode.so.4", "libqrencode.4.dylib", "libqrencode.dylib" })
            if (void* handle = ::dlopen (name, RTLD_NOW | RTLD_LOCAL))
            {
                found.encode = reinterpret_cast<decltype (&QRcode_encodeString)> (::dlsym (handle, "QRcode_encodeString"));
                found.free = reinterpret_cast<decltype (&QRcode_free)> (::dlsym (handle, "QRcode_free"));
                if (found.encode != nullptr && found.free != nullptr)
                    break;
                // With both pointers null again, a null encode is enough to tell that neither
                // function can be called.
                found = {};
            }
        return found;
    }();
    return loaded;
}
} // namespace

std::optional<QrCode> QrCode::of (std::string_view text)
{
    const auto& qr = library();
    if (qr.encode == nullptr)
        return std::nullopt;
    // A string_view need not end in a null byte, which the C function relies on.
    const std::string terminated (text);
    // Version 0 lets libqrencode choose the smallest symbol that holds the text.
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
