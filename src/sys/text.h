// The text layer: TrueType faces opened by the game's face names, measured and rendered
// monochrome (hinted) into 16-bit buffers, and the Windows code pages of the game's texts.
// Real back end: FreeType with fontconfig matching; null back end: fixed boxes (below).
// Faces and code pages may be used from any thread; one face from one thread at a time.
//
// Face matching: our aliases first ("Comic Sans MS" -> Comic Neue, "Arial" -> Liberation
// Sans), then an installed family of that name (any case), any other name -> DejaVu Sans (a
// stand-in, TextFaceIsStandIn); a name with a '/' is a font file; bold when asked,
// and the code page's language: when the matched face lacks it, a face covering it is taken
// (Droid Sans Fallback for the Chinese, Japanese and Korean code pages). A face without a
// bold style is emboldened. Only scalable faces open.
//
// A cell height is ascent + descent: em pixels = height x units per em / (OS/2 win ascent
// + win descent), or the hhea ascender - descender without an OS/2 table.
//
// Null back end: cell height = the height asked, advance = height / 2 (at least 2) for every
// character; every character but the space is a filled box (advance - 1) x (height - 2)
// with its top-left at (pen, cell top + 1). No fontconfig, no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sys {

constexpr int kTextErrNoFace = -301;  // nothing scalable matched, or the file did not open

struct TextFace;

// 0 and *face, or kTextErrNoFace. codePage: the code page of the texts given to the face.
int OpenTextFace(const char* faceName, int cellHeight, bool bold, int codePage, TextFace** face);
void CloseTextFace(TextFace* face);  // null is harmless

// The family the face was matched to ("null box" on the null back end).
std::string TextFaceFamily(const TextFace* face);
// True when the name asked for matched no face, alias or file and DejaVu Sans stands in (the
// game's fallback; the tools refuse it). Never on the null back end.
bool TextFaceIsStandIn(const TextFace* face);
int TextFaceCellHeight(const TextFace* face);

// True when the face has a glyph of its own for every character of text.
bool TextFaceHasGlyphs(const TextFace* face, const char* text);
// Width: the sum of the hinted integer advances, no kerning; height: the cell height.
void MeasureText(const TextFace* face, const char* text, int* width, int* height);
// Cell top at y, pen at x, into pixels (width x height, stride in pixels), clipped: set
// pixels become value, the others are untouched. A character the face lacks, or bytes
// invalid in the code page, draw the missing-glyph shape.
void RenderText(const TextFace* face, const char* text, int x, int y, uint16_t* pixels, int width,
                int height, int stride, uint16_t value);
// Antialiased coverage (0..255, the largest kept) of the same glyphs grown by grow pixels
// on every side, laid out as RenderText lays them out; for soft edges of content fonts.
void RenderTextCoverage(const TextFace* face, const char* text, int x, int y, uint8_t* coverage,
                        int width, int height, int stride, int grow);

// --- Code pages: 874, 932, 936, 949, 950, 1250-1258 and 1361 (any other: 1252) ----------
struct CodePageChar {
    char32_t ch = 0;
    size_t offset = 0, length = 0;
    bool valid = false;  // false: bytes invalid or incomplete in the code page (one byte)
};
std::vector<CodePageChar> DecodeCodePage(int codePage, const char* text);
// One character's bytes, or "" when the code page has none for it.
std::string EncodeCodePage(int codePage, char32_t ch);
bool IsDoubleByteCodePage(int codePage);
// Upper-cases character by character without setlocale; a character whose upper case is
// not one character of the same byte length stays, so the length never changes.
void UpperCaseInCodePage(int codePage, char* text);
void UpperCaseAscii(char* text);
// A code-page text as UTF-8; bytes invalid in the code page become U+FFFD.
std::string CodePageToUtf8(int codePage, const char* text);
// A UTF-8 text in the code page; characters the code page lacks, and malformed UTF-8, are
// dropped.
std::string Utf8ToCodePage(int codePage, const char* utf8);
// One UTF-8 sequence at text: the character and its length (0 at the end or when malformed).
char32_t DecodeUtf8(const char* text, size_t* length);
// Every character of the code page from the space up, ascending (what a face must cover).
std::vector<char32_t> CodePageRepertoire(int codePage);

// The face file for user-interface text in a code page, found through fontconfig (Liberation
// Sans or DejaVu Sans for Latin, Greek and Cyrillic, Droid Sans Fallback for the Chinese,
// Japanese and Korean code pages, a Thai face for 874, DejaVu Sans for Hebrew and Arabic);
// empty when none is installed. index: the face within the file.
std::string InterfaceFontFile(int codePage, int* index);

}  // namespace sys
