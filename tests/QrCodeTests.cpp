#include <gtest/gtest.h>

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include "ZbarReader.h"
#include "engine/remote/QrCode.h"

// The code is read back by zbar, a reader that shares nothing with libqrencode, from a picture
// drawn as the window draws it: dark modules on white, with the quiet zone.
namespace
{
#if ! defined(_WIN32) // reads the code back with zbarimg, a Linux program
juce::String scanned (const qn::QrCode& code)
{
    constexpr int pixels = 6;
    const auto side = (code.size() + 8) * pixels;
    juce::Image picture (juce::Image::RGB, side, side, true);
    picture.clear (picture.getBounds(), juce::Colours::white);
    for (int y = 0; y < code.size(); ++y)
        for (int x = 0; x < code.size(); ++x)
            if (code.dark (x, y))
                picture.clear ({ (x + 4) * pixels, (y + 4) * pixels, pixels, pixels }, juce::Colours::black);
    return qn::test::readWithZbar (picture);
}

TEST (QrCode, ReadsBackAsTheAddressItWasMadeFrom)
{
    const char* texts[] = { "http://127.0.0.1:8765/0123456789abcdef0123456789abcdef/",
                            "http://192.168.178.123:65535/ffffffffffffffffffffffffffffffff/",
                            "x" };
    for (const auto* text : texts)
    {
        const auto code = qn::QrCode::of (text);
        ASSERT_TRUE (code.has_value()) << "libqrencode is installed with the tests";
        EXPECT_EQ ((code->size() - 17) % 4, 0) << "a QR code's side is 17 + 4 per version";
        EXPECT_EQ (scanned (*code), juce::String (text));
    }
}
#endif
} // namespace
