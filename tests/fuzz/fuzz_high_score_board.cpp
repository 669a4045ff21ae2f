// The input is a byte of options (bit 0: 800 x 600, bit 1: the rows through the server's
// table C and its fill function, bit 2: the hide's exit variant, bit 3: hide during the fly-in),
// a byte of the language id (its code page upper-cases the names), a byte seeding the
// generator (the entry animation), then ten rows of a name (a length byte and that many bytes,
// any bytes), a level and a score (i32 each). The board is filled, opened, run to rest, stepped
// through its rows, hidden and run until it has flown out, drawn into the work surface.
#include <cstring>
#include <string>
#include <vector>

#include "frontend/high_score_board.h"
#include "frontend/language_strings.h"
#include "frontend/string_ids.h"
#include "fuzz_menu_support.h"
#include "fuzz_support.h"
#include "graphics/text_renderer.h"
#include "platform/profile_store.h"

namespace {

constexpr int kMaxSteps = 3000;
constexpr int kDrawEvery = 8;

// Runs the board with input once, then until it answers `until`; false when it never does.
bool RunUntil(int input, int until) {
    for (int n = 0; n < kMaxSteps; ++n) {
        const int r = HighScoreBoard::Run(n == 0 ? input : 0);
        if (n % kDrawEvery == 0) HighScoreBoard::Draw();
        if (r == until) return true;
        if (r != kPanelBusy) return false;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size < 3 || size > 4096) return 0;
    fuzz::MenuPictures();
    std::snprintf(Language.LanguageStringTable[kStringLevelLabel].data(), kLanguageStringBytes,
                  "level");
    fuzz::ByteReader in{data, size};
    const uint32_t options = in.Take(1);
    const bool large = (options & 1) != 0, throughTable = (options & 2) != 0;
    Language.LanguageId = static_cast<int>(in.Take(1) % 32);
    GameSrand(in.Take(1));

    ResetHighScoreBoardState();
    ProfileFrontEndCalls.setBoardRow = HighScoreBoard::SetEntry;
    for (int i = 0; i < kHighScoreBoardRows; ++i) {
        const std::string name = in.Text();
        const int level = static_cast<int>(in.Take(4));
        const int score = static_cast<int>(in.Take(4));
        if (throughTable) {
            // The server's table: a 16-byte field of any bytes.
            HighScoreEntry e;
            std::memcpy(e.name.data(), name.data(), std::min(name.size(), e.name.size()));
            e.level = static_cast<int16_t>(level);
            e.score = score;
            HighScoresC.Put(i, e);
        } else {
            // Exactly the name's bytes: a name of 29 bytes or more has no terminator.
            std::vector<char> bytes(name.begin(), name.end());
            if (bytes.size() < kHighScoreBoardNameChars) bytes.push_back('\0');
            HighScoreBoard::SetEntry(i + (options >> 4) * kHighScoreBoardRows, bytes.data(), level,
                                     score);
        }
    }
    if (throughTable) FillHighScoreBoardC();
    // The names' pictures in the language's code page.
    static int rendererPage = -1;
    if (rendererPage != LanguageCodePage()) {
        rendererPage = LanguageCodePage();
        TextRendererInit(nullptr, "DejaVu Sans", 20, 24, 28, false, 0, rendererPage);
    }

    const int width = fuzz::DrawIntoWorkSurface(large);
    HighScoreBoard::Open(width, large ? 600 : 480, FontTable(&menutest::Fonts()), "HIGH SCORES");
    const int hide = BoardHideInput((options >> 2) & 1);
    // A hide during the fly-in is dropped: the board still comes to rest.
    if (options & 8) HighScoreBoard::Run(hide);
    if (!RunUntil(0, kPanelShown)) __builtin_trap();
    if (!RunUntil(kInputStep, kPanelStepped)) __builtin_trap();
    if (!RunUntil(hide, kPanelGone)) __builtin_trap();
    HighScoreBoard::Draw();
    Video.RenderTargetPixels = nullptr;
    return 0;
}
