// The real text back end: fontconfig finds the face, FreeType sizes, hints and renders it.
// Every entry point of sys/text starts here: the chosen back end opens a face, and the face's
// own back end's table does the rest.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <strings.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <mutex>

#include "sys/backend_internal.h"
#include "sys/text_internal.h"

namespace sys {

namespace {

struct FaceAlias {
    const char* gameName;
    const char* family;
};
constexpr FaceAlias kAliases[] = {
    {"Comic Sans MS", "Comic Neue"},
    {"Arial", "Liberation Sans"},
};
constexpr const char* kOtherFamily = "DejaVu Sans";
constexpr const char* kCjkFamily = "Droid Sans Fallback";
// The leftmost pixel of each byte in a one-bit FreeType bitmap is the highest bit.
constexpr int kBlackBit = 0x80;

// The language whose coverage a code page needs.
const char* CodePageLanguage(int codePage) {
    switch (codePage) {
        case 874:
            return "th";
        case 932:
            return "ja";
        case 936:
            return "zh-cn";
        case 949:
        case 1361:
            return "ko";
        case 950:
            return "zh-tw";
        case 1250:
            return "pl";
        case 1251:
            return "ru";
        case 1253:
            return "el";
        case 1254:
            return "tr";
        case 1255:
            return "he";
        case 1256:
            return "ar";
        case 1257:
            return "lt";
        case 1258:
            return "vi";
        // Any other code page, known or not, asks for English, so callers always get a language
        // they can pass to fontconfig.
        default:
            return "en";
    }
}

std::mutex g_freetypeLock;  // the library object and fontconfig's configuration

// Made on first use, let go when the process ends.
struct Libraries {
    FT_Library freetype = nullptr;
    bool fontconfig = false;
    ~Libraries() {
        if (freetype) FT_Done_FreeType(freetype);
        if (fontconfig) FcFini();
    }
};
Libraries g_libraries;

// Call with g_freetypeLock held, as the library is made without a lock of its own. A failed start
// leaves null, so the next call tries again.
FT_Library Library() {
    if (!g_libraries.freetype && FT_Init_FreeType(&g_libraries.freetype) != 0)
        g_libraries.freetype = nullptr;
    return g_libraries.freetype;
}

bool FontConfig() {
    if (!g_libraries.fontconfig) g_libraries.fontconfig = FcInit();
    return g_libraries.fontconfig;
}

// The defaults also serve a face opened by path, which fontconfig never sees: first face in the
// file, regular weight.
struct Match {
    std::string file, family;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    bool coversLanguage = false;
};

// Asks fontconfig for its nearest scalable font. True does not mean that family was found, so
// callers who care compare out->family or look at coversLanguage. On false, out is left as it was.
bool MatchFont(const char* family, bool bold, const char* language, Match* out) {
    FcPattern* pattern = FcPatternCreate();
    // Without a family, the language, the weight and fontconfig's own configuration decide.
    if (family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    // The pattern holds its own copy of the set.
    FcLangSetDestroy(langs);
    // Both substitutions must come before the match: fontconfig expects the configuration's rules
    // and the default values to be in the pattern by then.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!font) return false;
    FcChar8* file = nullptr;
    FcChar8* name = nullptr;
    FcBool scalable = FcFalse;
    // The pattern only states preferences, so the answer may still be a bitmap font and is checked
    // here.
    bool ok = FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch &&
              FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
    if (ok) {
        out->file = reinterpret_cast<const char*>(file);
        out->family = FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch
                          ? reinterpret_cast<const char*>(name)
                          : "";
        // A property the font lacks leaves the value that out came in with, which is why the
        // results are not checked.
        FcPatternGetInteger(font, FC_INDEX, 0, &out->index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &out->weight);
        FcLangSet* has = nullptr;
        // Only an exact match counts. A font for the same language in another territory, such as
        // zh-tw when zh-cn was asked, does not cover it.
        out->coversLanguage =
            FcPatternGetLangSet(font, FC_LANG, 0, &has) == FcResultMatch &&
            FcLangSetHasLang(has, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual;
    }
    // The file and family strings belong to this pattern, so they had to be copied into out before
    // it goes.
    FcPatternDestroy(font);
    return ok;
}

bool SameName(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// Works in two steps: the name picks a family (alias, then installed, then kOtherFamily), and the
// language may then replace the matched face. standIn reports on the first step alone, so a face
// swapped for its language does not set it.
bool FindFace(const char* faceName, bool bold, int codePage, Match* out, bool* standIn) {
    if (!FontConfig()) return false;
    const char* family = nullptr;
    for (const FaceAlias& a : kAliases)
        if (std::strcmp(faceName, a.gameName) == 0) family = a.family;
    const char* language = CodePageLanguage(codePage);
    // An installed family of the name itself; fontconfig answers its nearest for any name.
    Match installed;
    if (!family && MatchFont(faceName, bold, language, &installed) &&
        SameName(installed.family, faceName))
        family = faceName;
    *standIn = family == nullptr;
    if (!family) family = kOtherFamily;
    if (!MatchFont(family, bold, language, out)) return false;
    if (out->coversLanguage) return true;
    // A separate result, so that a fallback that fails or does not qualify leaves the first match
    // in out.
    Match fallback;
    if (IsDoubleByteCodePage(codePage)) {
        // No installed face claims all of Korean; the fallback face still has its characters.
        if (MatchFont(kCjkFamily, bold, language, &fallback) && fallback.family == kCjkFamily)
            *out = fallback;
    } else if (MatchFont(nullptr, bold, language, &fallback) && fallback.coversLanguage) {
        *out = fallback;
    }
    // A face that does not cover the language still counts as found; characters it lacks are drawn
    // as its missing glyph.
    return true;
}

// Sizes the face so that ascent + descent is the cell height.
bool SizeToCell(FT_Face ft, int cellHeight, TextFace* face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    double ascender = 0, descender = 0;
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascender = os2->usWinAscent;
        descender = os2->usWinDescent;
    } else {
        ascender = ft->ascender;
        // FreeType gives the descender as negative below the baseline, while usWinDescent is
        // positive; the sign is turned so both branches agree.
        descender = -ft->descender;
    }
    if (ascender + descender <= 0 || ft->units_per_EM == 0) return false;
    // With 2048 units per em, ascender 1854 and descender 434, a cell of 20 gives an em of 20 *
    // 2048 / 2288 = 17.9 pixels, then ascent 16 and descent 4.
    const double em = cellHeight * ft->units_per_EM / (ascender + descender);
    // The size is in 64ths of a point, and at 72 dpi a point is one pixel. Width 0 means the same
    // as the height.
    if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0)
        return false;
    const double scale = em / ft->units_per_EM;
    face->ascent = static_cast<int>(std::lround(ascender * scale));
    // The two parts are rounded separately so that both are whole pixels, and the sum can differ
    // from the request: 7.5 and 7.5 for a cell of 15 become 8 + 8 = 16. Callers must use this
    // height, not the one they asked for.
    face->cellHeight = face->ascent + static_cast<int>(std::lround(descender * scale));
    return true;
}

// Loads one character hinted for monochrome, emboldened where the face needs it.
FT_GlyphSlot LoadGlyph(const TextFace* face, const CodePageChar& c) {
    auto* ft = static_cast<FT_Face>(face->ft);
    // Index 0 is the face's missing glyph, so an invalid character still takes up room.
    const FT_UInt index = c.valid ? FT_Get_Char_Index(ft, c.ch) : 0;
    // Embedded bitmaps are refused because growing the glyph later needs an outline.
    if (FT_Load_Glyph(ft, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return nullptr;
    // This widens the advance as well as the shape, so it must happen before Advance reads the
    // slot. Measuring and drawing both come through here and therefore agree.
    if (face->emboldened) FT_GlyphSlot_Embolden(ft->glyph);
    // The slot belongs to the face and the next load overwrites it: finish with one glyph before
    // loading another, and do not use one face from two threads at once.
    return ft->glyph;
}

int Advance(FT_GlyphSlot slot) {
    // Rounds 64ths of a pixel to the nearest whole one: 479 gives 7, 480 gives 8.
    return static_cast<int>((slot->advance.x + 32) >> 6);
}

// Renders each glyph in mode (its outline first grown by grow pixels on every side, in place)
// and hands put(x, y, coverage 1..255) every inked pixel of its bitmap.
template <typename Put>
void WalkGlyphBitmaps(const TextFace* face, const char* text, int x, int y, FT_Render_Mode mode,
                      int grow, Put&& put) {
    int pen = x;
    // y is the top of the cell, not the baseline.
    const int baseline = y + face->ascent;
    for (const CodePageChar& c : DecodeCodePage(face->codePage, text)) {
        FT_GlyphSlot slot = LoadGlyph(face, c);
        // A glyph that fails to load moves the pen by nothing, just as the width function adds
        // nothing for it.
        if (!slot) continue;
        // Taken before the outline grows, so grown text keeps the same pen positions as plain
        // text.
        const int advance = Advance(slot);
        if (grow > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&slot->outline, 2 * 64 * grow);
        if (FT_Render_Glyph(slot, mode) == 0) {
            const FT_Bitmap& b = slot->bitmap;
            const bool mono = b.pixel_mode == FT_PIXEL_MODE_MONO;
            for (unsigned row = 0; row < b.rows; ++row) {
                // pitch is a signed byte count that can include padding; the cast keeps the
                // product signed.
                const unsigned char* line = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
                for (unsigned col = 0; col < b.width; ++col) {
                    // In a one-bit bitmap, column 10 is in byte 1 under the mask 0x80 >> 2 = 0x20.
                    // Both kinds of bitmap come out on the same 0 to 255 scale.
                    const int value =
                        mono ? ((line[col >> 3] & (kBlackBit >> (col & 7))) ? 255 : 0) : line[col];
                    // bitmap_top counts upwards from the baseline, hence the subtraction below:
                    // baseline 16 and top 12 put the first row at 4. Positions may lie outside the
                    // target, so put must clip.
                    if (value != 0)
                        put(pen + slot->bitmap_left + static_cast<int>(col),
                            baseline - slot->bitmap_top + static_cast<int>(row), value);
                }
            }
        }
        pen += advance;
    }
}

constexpr TextFaceOps kFreetypeFaceOps = {
    [](const TextFace* face, const CodePageChar& c) {
        // c.valid is not looked at here; TextFaceHasGlyphs rejects invalid characters first.
        return FT_Get_Char_Index(static_cast<FT_Face>(face->ft), c.ch) != 0;
    },
    [](const TextFace* face, const char* text) {
        // Sums the rounded advances one by one, as the pen does when drawing; rounding the total
        // instead could give another width.
        int width = 0;
        for (const CodePageChar& c : DecodeCodePage(face->codePage, text))
            if (FT_GlyphSlot slot = LoadGlyph(face, c)) width += Advance(slot);
        return width;
    },
    [](const TextFace* face, const char* text, int x, int y, const TextTarget& target,
       uint16_t* pixels, uint16_t value) {
        WalkGlyphBitmaps(face, text, x, y, FT_RENDER_MODE_MONO, 0,
                         [&](int px, int py, int) { target.Put(pixels, px, py, value); });
    },
    [](const TextFace* face, const char* text, int x, int y, const TextTarget& target,
       uint8_t* coverage, int grow) {
        WalkGlyphBitmaps(face, text, x, y, FT_RENDER_MODE_NORMAL, grow,
                         [&](int px, int py, int value) { target.Cover(coverage, px, py, value); });
    },
};

// Holds the lock throughout, since both finding and opening use the shared libraries. face is
// written only on success, and the caller then owns it until CloseTextFace.
int OpenFreetypeFace(const char* faceName, int cellHeight, bool bold, int codePage,
                     TextFace** face) {
    std::lock_guard<std::mutex> guard(g_freetypeLock);
    if (!Library()) return kTextErrNoFace;
    Match match;
    bool standIn = false;
    if (std::strchr(faceName, '/')) {
        match.file = faceName;
    } else if (!FindFace(faceName, bold, codePage, &match, &standIn)) {
        return kTextErrNoFace;
    }
    FT_Face ft = nullptr;
    if (FT_New_Face(g_libraries.freetype, match.file.c_str(), match.index, &ft) != 0)
        return kTextErrNoFace;
    auto* made = new TextFace;
    made->ops = &kFreetypeFaceOps;
    made->ft = ft;
    made->codePage = codePage;
    made->standIn = standIn;
    made->family = match.family.empty() ? (ft->family_name ? ft->family_name : "") : match.family;
    // Bold is made artificially only if neither the file's style flag nor the matched weight says
    // the face is already bold; otherwise it would be thickened twice.
    made->emboldened =
        bold && !(ft->style_flags & FT_STYLE_FLAG_BOLD) && match.weight < FC_WEIGHT_DEMIBOLD;
    // The Unicode map is required because LoadGlyph looks characters up by c.ch. SizeToCell also
    // fills in the ascent and cell height.
    if (!FT_IS_SCALABLE(ft) || FT_Select_Charmap(ft, FT_ENCODING_UNICODE) != 0 ||
        !SizeToCell(ft, cellHeight, made)) {
        // Freed directly: CloseTextFace would take the lock this function already holds.
        FT_Done_Face(ft);
        delete made;
        return kTextErrNoFace;
    }
    *face = made;
    return 0;
}

// Which back end opens faces; each face then keeps its own back end's table.
struct TextBackendOps {
    int (*open)(const char* faceName, int cellHeight, bool bold, int codePage, TextFace** face);
};

constexpr TextBackendOps kFreetypeOps = {OpenFreetypeFace};
constexpr TextBackendOps kNullOps = {
    [](const char*, int cellHeight, bool, int codePage, TextFace** face) {
        *face = OpenNullTextFace(cellHeight, codePage);
        return 0;
    },
};

// Initialised at compile time, so it is ready even for code that runs during static
// initialisation.
constinit BackendTables<TextBackendOps> g_ops{kFreetypeOps, kNullOps};

}  // namespace

void SelectTextBackend(Backend backend) {
    g_ops.Select(backend);
}

int OpenTextFace(const char* faceName, int cellHeight, bool bold, int codePage, TextFace** face) {
    *face = nullptr;
    // The name is checked here because the FreeType back end searches it without a null test.
    if (!faceName || cellHeight <= 0) return kTextErrNoFace;
    return g_ops->open(faceName, cellHeight, bold, codePage, face);
}

void CloseTextFace(TextFace* face) {
    if (!face) return;
    // Null-box faces have no FreeType face and need no lock. For the others, closing changes the
    // library's own list of faces, which opening changes too.
    if (face->ft) {
        std::lock_guard<std::mutex> guard(g_freetypeLock);
        FT_Done_Face(static_cast<FT_Face>(face->ft));
    }
    delete face;
}

std::string TextFaceFamily(const TextFace* face) {
    return face ? face->family : std::string();
}
bool TextFaceIsStandIn(const TextFace* face) {
    return face && face->standIn;
}
int TextFaceCellHeight(const TextFace* face) {
    return face ? face->cellHeight : 0;
}

// Empty text gives true, as there is nothing to miss; a null face or text gives false.
bool TextFaceHasGlyphs(const TextFace* face, const char* text) {
    if (!face || !text) return false;
    for (const CodePageChar& c : DecodeCodePage(face->codePage, text)) {
        if (!c.valid || !face->ops->hasGlyph(face, c)) return false;
    }
    return true;
}

// Null text still reports the face's cell height, with width 0.
void MeasureText(const TextFace* face, const char* text, int* width, int* height) {
    *width = 0;
    *height = face ? face->cellHeight : 0;
    if (!face || !text) return;
    *width = face->ops->width(face, text);
}

// x and y are the top left of the first cell, and stride counts pixels, not bytes. Ink outside
// width and height is dropped.
void RenderText(const TextFace* face, const char* text, int x, int y, uint16_t* pixels, int width,
                int height, int stride, uint16_t value) {
    if (!face || !text || !pixels) return;
    face->ops->render(face, text, x, y, TextTarget{width, height, stride}, pixels, value);
}

// Keeps the stronger of old and new coverage, so several calls can build up one buffer; clear it
// first for a fresh image.
void RenderTextCoverage(const TextFace* face, const char* text, int x, int y, uint8_t* coverage,
                        int width, int height, int stride, int grow) {
    if (!face || !text || !coverage) return;
    face->ops->renderCoverage(face, text, x, y, TextTarget{width, height, stride}, coverage, grow);
}

// Asks fontconfig directly, whichever back end is selected. On failure the path is empty and index
// is 0.
std::string InterfaceFontFile(int codePage, int* index) {
    if (index) *index = 0;
    const char* family = "Liberation Sans";
    if (IsDoubleByteCodePage(codePage))
        family = kCjkFamily;
    else if (codePage == 874)
        family = nullptr;  // whichever Thai face is installed
    else if (codePage == 1255 || codePage == 1256)
        family = kOtherFamily;
    std::lock_guard<std::mutex> guard(g_freetypeLock);
    if (!FontConfig()) return {};
    const char* language = CodePageLanguage(codePage);
    Match match;
    if (!MatchFont(family, false, language, &match)) return {};
    // kOtherFamily replaces the match only when it covers the language itself; otherwise the first
    // answer stays. Double-byte pages are left out because the CJK face may not claim the whole
    // language.
    if (!match.coversLanguage && family && !IsDoubleByteCodePage(codePage)) {
        Match other;
        if (MatchFont(kOtherFamily, false, language, &other) && other.coversLanguage) match = other;
    }
    if (index) *index = match.index;
    return match.file;
}

}  // namespace sys
