// libqrencode loaded with dlopen(3), when first asked for.
#include "engine/platform/QrLibrary.h"

#include <dlfcn.h>
#include <initializer_list>

namespace qn
{
const QrLibrary& qrLibrary()
{
    static const QrLibrary loaded = [] {
        QrLibrary found;
        for (const auto* name : { "libqrencode.so.4", "libqrencode.4.dylib", "libqrencode.dylib" })
            if (void* handle = ::dlopen (name, RTLD_NOW | RTLD_LOCAL))
            {
                found.encode = reinterpret_cast<decltype (&QRcode_encodeString)> (::dlsym (handle, "QRcode_encodeString"));
                found.free = reinterpret_cast<decltype (&QRcode_free)> (::dlsym (handle, "QRcode_free"));
                if (found.encode != nullptr && found.free != nullptr)
                    break;
                found = {};
            }
        return found;
    }();
    return loaded;
}
} // namespace qn
