/*
 * Converts PNG files to and from in-memory pictures through libpng. Both readers go through
 * WithPngReader, which opens the file, reads the header and hands over to a callback that sets the
 * conversions, sizes the buffer and reads the rows. Errors travel as exceptions: libpng's error
 * callback throws, the catch blocks free the libpng structures and rethrow, and the file handle
 * closes itself.
 */
#include "qftool/png_io.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace qftool {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::string& path, const char* mode) {
    File f(std::fopen(path.c_str(), mode));
    if (!f) throw std::runtime_error("cannot open " + path);
    return f;
}

// libpng requires that its error handler does not return, so this one leaves by throwing; the
// message reaches the caller with "png: " in front.
[[noreturn]] void PngError(png_structp, png_const_charp message) {
    throw std::runtime_error(std::string("png: ") + message);
}
void PngWarning(png_structp, png_const_charp) {}

// Reads the whole picture; with expand set, every kind becomes 8-bit RGBA.
template <typename Body>
void WithPngReader(const std::string& path, Body body) {
    // Declared outside the try block, so the file stays open until the libpng structures that use
    // it have been destroyed.
    File file = Open(path, "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) throw std::runtime_error("png: out of memory");
    try {
        png_init_io(png, file.get());
        png_read_info(png, info);
        body(png, info);
    } catch (...) {
        // Also reached by exceptions of the body itself, such as the refusal of a picture without
        // a palette.
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace

RgbaImage ReadPng(const std::string& path) {
    RgbaImage image;
    WithPngReader(path, [&](png_structp png, png_infop info) {
        // These requests must come before png_read_update_info, which settles the row layout from
        // them. Together they bring palette, grey and 16-bit pictures to four bytes a pixel; a
        // picture without alpha gets 0xFF, fully opaque.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        image.width = static_cast<int>(png_get_image_width(png, info));
        image.height = static_cast<int>(png_get_image_height(png, info));
        image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
        // libpng fills the picture through one pointer per row. A 3 by 2 picture takes 24 bytes,
        // and its second row starts at byte 12.
        std::vector<png_bytep> rows(static_cast<size_t>(image.height));
        for (int y = 0; y < image.height; ++y)
            rows[y] = &image.rgba[static_cast<size_t>(y) * image.width * 4];
        png_read_image(png, rows.data());
    });
    return image;
}

IndexedImage ReadIndexedPng(const std::string& path) {
    IndexedImage image;
    WithPngReader(path, [&](png_structp png, png_infop info) {
        if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE)
            throw std::runtime_error(path + " is not a palette PNG");
        png_colorp colours = nullptr;
        int count = 0;
        // The palette array belongs to the libpng structures, so its colours are converted and
        // copied before they are destroyed. Their order is kept, since the pixels refer to them by
        // position.
        png_get_PLTE(png, info, &colours, &count);
        for (int i = 0; i < count; ++i)
            image.palette.push_back(
                OpaqueRgb565(colours[i].red, colours[i].green, colours[i].blue));
        // Gives each pixel its own byte when the file packs 1, 2 or 4 bits per index; the buffer
        // below counts on one byte per pixel.
        png_set_packing(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        image.width = static_cast<int>(png_get_image_width(png, info));
        image.height = static_cast<int>(png_get_image_height(png, info));
        image.indices.resize(static_cast<size_t>(image.width) * image.height);
        std::vector<png_bytep> rows(static_cast<size_t>(image.height));
        for (int y = 0; y < image.height; ++y)
            rows[y] = &image.indices[static_cast<size_t>(y) * image.width];
        png_read_image(png, rows.data());
    });
    return image;
}

// Expects image.rgba to hold width * height * 4 bytes. An existing file is truncated on opening,
// before anything is encoded.
void WritePng(const std::string& path, const RgbaImage& image) {
    File file = Open(path, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) throw std::runtime_error("png: out of memory");
    try {
        png_init_io(png, file.get());
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                     static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, &image.rgba[static_cast<size_t>(y) * image.width * 4]);
        png_write_end(png, nullptr);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
}

}  // namespace qftool
