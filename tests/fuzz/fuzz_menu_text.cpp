// The input is a sequence of operations on two menu texts (Show, SetText, SetFonts, the
// colours, targets, speeds, fly-outs, Update and Draw) with flag words, font words and texts
// from the input, drawn on the synthetic fonts into the 1024 x 1024 work surface.
#include <string>
#include <vector>

#include "../common/box_font.h"
#include "frontend/menu_text.h"
#include "fuzz_support.h"
#include "graphics/display.h"
#include "graphics/sprite.h"

namespace {

using Reader = fuzz::ByteReader;

}  // namespace

// Each operation is one code byte followed by the operands its case reads, so the input is decoded
// as it is run. The surface, the pictures and both texts are static and outlive the call; the
// texts go through Init again for each input, while the surface keeps its earlier pixels.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size > (1 << 14)) return 0;
    static std::vector<uint16_t> surface(static_cast<size_t>(kWorkSurfaceSize) * kWorkSurfaceSize);
    static const bool once = [] {
        menutest::SetPicture(7, 100, 30);
        menutest::SetPicture(110, 900, 64);
        return true;
    }();
    (void)once;
    Video.RenderTargetPixels = surface.data();
    Video.RenderTargetPitch = kWorkSurfaceSize;
    // These offsets centre an 800 x 600 screen in the 1024 x 1024 surface: (1024 - 800) / 2 = 112
    // and (1024 - 600) / 2 = 212.
    Video.ViewOffsetX = 112;
    Video.ViewOffsetY = 212;
    static MenuText texts[2];
    for (MenuText& t : texts) t.Init(800, 600);
    Reader in{data, size};
    // Stops when the bytes run out, or after 2000 operations so that a long input stays bounded in
    // time.
    for (int op = 0; op < 2000 && in.left > 0; ++op) {
        const uint32_t code = in.Take(1);
        // The top bit picks the text and the low four bits the operation; bits 4 to 6 are ignored.
        // For example, 0x86 sets the speed of texts[1].
        MenuText& t = texts[code >> 7];
        switch (code & 0xF) {
            case 0: {
                // Reading into locals, one statement each, fixes the order in which the operands
                // leave the input.
                const int x = static_cast<int16_t>(in.Take(2));
                const int y = static_cast<int16_t>(in.Take(2));
                const uint32_t flags = in.Take(4);
                const uint16_t fill = static_cast<uint16_t>(in.Take(2));
                const uint16_t outline = static_cast<uint16_t>(in.Take(2));
                const uint32_t fonts = in.Take(4);
                const std::string text = in.Text();
                t.Show(x, y, flags, fill, outline, fonts, FontTable(&menutest::Fonts()),
                       text.c_str());
                break;
            }
            case 1:
                t.SetText(in.Text().c_str(), in.Take(1) & 1);
                break;
            case 2:
                t.SetFonts(in.Take(4));
                break;
            case 3:
                t.SetColors565(static_cast<uint16_t>(in.Take(2)), static_cast<uint16_t>(in.Take(2)),
                               static_cast<int>(in.Take(2)));
                break;
            case 4:
                t.SetColorsPacked(in.Take(4), in.Take(4), static_cast<int>(in.Take(2)));
                break;
            case 5:
                t.SetTarget(static_cast<int16_t>(in.Take(2)), static_cast<int16_t>(in.Take(2)),
                            in.Take(1), in.Take(1));
                break;
            // The screens' speeds are a few pixels a step, in 16.16.
            case 6:
                // The factor 256 turns a signed word into 16.16: 384 becomes 98304, or 1.5 pixels
                // a step, and the range is -128 to just under 128.
                t.SetSpeed(static_cast<int16_t>(in.Take(2)) * 256,
                           static_cast<int16_t>(in.Take(2)) * 256);
                break;
            case 7:
                t.SetMaxWidth(static_cast<int16_t>(in.Take(2)));
                break;
            case 8:
                // Only bits 7 to 10 can be set here, and the OR never clears one.
                t.flags |= in.Take(2) & 0x780;
                break;
            case 9:
                t.stopWord = in.Take(1);
                break;
            case 10:
                t.edgeBlending = static_cast<uint16_t>(in.Take(1) & 1);
                break;
            case 11: {
                // Up to 255 steps without a Draw between them; a count of 0 does nothing.
                const uint32_t n = in.Take(1);
                for (uint32_t i = 0; i < n; ++i) t.Update();
                break;
            }
            case 12: {
                char text[kMenuTextBytes];
                const std::string s = in.Text();
                // Cuts the text to kMenuTextBytes - 1 characters and terminates it; both calls
                // below then work on this one buffer in turn.
                std::snprintf(text, sizeof text, "%s", s.c_str());
                MenuText::TextRight(text, static_cast<int>(in.Take(1)));
                MenuText::TextLeft(text, static_cast<int>(in.Take(1)));
                break;
            }
            default:
                // Codes 13 to 15 land here.
                t.Update();
                t.Draw();
                break;
        }
    }
    Video.RenderTargetPixels = nullptr;
    return 0;
}
