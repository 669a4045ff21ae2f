// The text renderer: whole strings rendered from a TrueType face (through sys/text) into
// GlyphRecords with a one-pixel outline, for the run-time text pictures (names, key names,
// HUD texts). Lives from the language loading to shutdown; main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kTextRendererFaces = 4;  // sizes 0, 1, 2 and the fixed bold one
constexpr int kTextRendererFixedHeight = 18;
// The size that renders with the fixed bold face (any size below 0).
constexpr int kTextRendererFixedFace = -1;
constexpr int kTextRendererWidthLimit = 650;  // a record this wide or wider is refused
constexpr int kTextRendererHeightLimit = 64;  // a record taller is refused
// The largest record the renderer writes at run time (648 x 64).
constexpr size_t kTextRendererMaxRecordBytes = 10510;
// Text pictures of the language archive may be wider (made by qftool through the same code).
constexpr int kArchivePictureWidthLimit = 1600;

// Opens the four faces: size 0 at height0, size 1 at height1, size 2 and above at height2,
// below 0 the 18-pixel bold one. charset is the Windows character set of the language,
// codePage the code page its texts are written in. window is kept for the callers' sake.
// 0, or -1 when a face cannot be opened (the renderer then stays off).
int TextRendererInit(void* window, const char* faceName, int height0, int height1, int height2,
                     bool bold, int charset, int codePage);
// Renders text into out (capacity bytes) as a GlyphRecord; answers the bytes written, or 0
// (nothing written) when the renderer is off, the text is too large or does not fit out.
int TextRendererRender(const char* text, uint8_t* out, size_t capacity, int size);
// The same with a width limit up to kArchivePictureWidthLimit, for the content tools.
int TextRendererRenderWithin(const char* text, uint8_t* out, size_t capacity, int size,
                             int widthLimit);
// Harmless before an init and when repeated.
void TextRendererRelease();
