// Outlined fonts and text pictures from TrueType faces (through sys/text, as the game
// renders), and PNG previews drawn by the game's own drawers. Errors throw std::runtime_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qftool/art.h"
#include "qftool/image_writers.h"

namespace qftool {

struct FontBuildOptions {
    std::string face = "Comic Sans MS";  // a game face name or a font file
    int height = 20;                     // cell height
    bool bold = false;
    int codePage = 1252;
    std::vector<int> codes;  // the codes to include (1..255)
    bool softEdges = false;  // edge pixels at T = 4 around the outline
    int top = 0;             // blank rows above the cell: the text's ink sits that much lower
    size_t maxBytes = 0;     // 0: no limit; a larger font is an error
};

// "32-126,160-255" -> the codes; throws on anything else.
std::vector<int> ParseCodeList(const std::string& text);

// The font file. A glyph box's row 0 lies one pixel above the cell top; the bearing is how
// far the box starts left of the pen; a code without ink keeps only its advance, a code the
// face lacks none.
// Refuses a height below 1 and a face name that matches no face (where the game would let
// DejaVu Sans stand in); `faceUsed` gets the family the name was matched to.
std::vector<uint8_t> BuildOutlinedFont(const FontBuildOptions& options,
                                       std::string* faceUsed = nullptr);

struct TextPictureOptions {
    std::string face = "Comic Sans MS";
    int height = 48;
    bool bold = true;
    int codePage = 1252;
    std::string text;
    bool wide = false;  // up to kArchivePictureWidthLimit instead of the run-time limit
};

// The record exactly as the game's text renderer writes it.
// The face refused and named as for BuildOutlinedFont.
std::vector<uint8_t> BuildTextPicture(const TextPictureOptions& options,
                                      std::string* faceUsed = nullptr);

struct PreviewColours {
    uint16_t outline = 0x0000;
    uint16_t body = 0xFFFF;
    uint16_t background = 0x4208;
    bool shadow = true;  // the menus' drop shadow, 2 pixels right and down
};

// The text drawn by the game's drawers in a picture just large enough, with a margin.
RgbaImage PreviewFontText(const std::vector<uint8_t>& font, const std::string& text,
                          const PreviewColours& colours);
RgbaImage PreviewTextPicture(const std::vector<uint8_t>& picture, const PreviewColours& colours);

// The options of key=value words (face, height, bold, cp, codes, edges, max; for pictures
// face, height, bold, cp, text, wide); throws on an unknown key.
// A face word of a command line or a content list: underscores stand for spaces
// ("Comic_Sans_MS"), except in a font file's path.
std::string FaceNameFromWord(const std::string& word);
FontBuildOptions FontOptionsFrom(const ArtParams& params);
TextPictureOptions TextPictureOptionsFrom(const ArtParams& params);

// `qftool font build|show ...` and `qftool textpic build|show ...`; the exit status.
int FontCommand(int argc, char** argv);
int TextPictureCommand(int argc, char** argv);

}  // namespace qftool
