#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qn
{
// A QR code's modules, for a phone's camera to read an address from the screen. Made by the
// system's libqrencode, loaded when first asked for, so that the plug-in still loads (and shows
// the address as text) on a system without it. Any thread.
class QrCode
{
public:
    // The code for `text` at error correction level M, or none without libqrencode.
    static std::optional<QrCode> of (std::string_view text);

    // Modules on a side, without the quiet zone a reader needs around them (four modules).
    int size() const { return side; }
    bool dark (int x, int y) const { return modules[(size_t) (y * side + x)] != 0; }

private:
    int side = 0;
    std::vector<uint8_t> modules;
};
} // namespace qn
