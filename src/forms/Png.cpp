/*
 * Converts between PNG bytes held in memory and Picture through libpng's custom I/O hooks: readFn
 * feeds the decoder from a span, and writeFn appends the encoder's output to a vector. Both
 * directions set a setjmp point as soon as the libpng structures exist, so any later png_error
 * (including readFn's on short input) lands there, frees the structures and returns an empty
 * result. Decoding asks libpng to turn every colour type into 8-bit RGB before reading, then
 * copies the bytes into a fresh Picture.
 */
#include "forms/Png.h"

#include <png.h>

#include <cstring>

namespace korvane::forms {

namespace {

struct Reader {
    std::span<const uint8_t> data;
    size_t pos = 0;
};

void readFn(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // png_error does not return; it jumps back to decodePng's setjmp, so the memcpy never reads
    // past the span.
    if (r->pos + n > r->data.size()) png_error(png, "truncated");
    std::memcpy(out, r->data.data() + r->pos, n);
    r->pos += n;
}

void writeFn(png_structp png, png_bytep in, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), in, in + n);
}

// Output goes to a vector, so there is nothing to flush.
void flushFn(png_structp) {}

}  // namespace

std::optional<Picture> decodePng(std::span<const uint8_t> data) {
    // The first 8 bytes must be the PNG signature; shorter input is refused before libpng is
    // involved.
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    Reader reader{data};
    // Kept outside the jump scope so that an error leaves nothing to destroy by hand.
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    Picture* result = nullptr;
    std::optional<Picture> out;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &reader, readFn);
    png_read_info(png, info);
    // Palettes, low-depth grey and transparency chunks are expanded, 16-bit samples are cut to 8,
    // alpha is dropped and grey is copied into three channels, so a valid image comes out at 3
    // bytes per pixel. Interlace handling lets png_read_image undo the passes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The 16384 cap keeps the buffer at most 16384 * 16384 * 3 bytes, and anything not 3 channels
    // after the transforms is refused.
    if (w == 0 || h == 0 || w > 16384 || h > 16384 || png_get_channels(png, info) != 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    // One contiguous buffer with row y starting at y * w * 3: a 2 by 2 image takes 12 bytes, with
    // rows at offsets 0 and 6.
    pixels.resize(static_cast<size_t>(w) * h * 3);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels.data() + static_cast<size_t>(y) * w * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out.emplace(static_cast<int>(w), static_cast<int>(h));
    result = &*out;
    // The new picture has no log open, so setPixel records no damage, and it skips pixels that
    // already equal the black fill.
    for (png_uint_32 y = 0; y < h; ++y)
        for (png_uint_32 x = 0; x < w; ++x) {
            const png_byte* p = rows[y] + x * 3;
            result->setPixel(static_cast<int>(x), static_cast<int>(y), rgb(p[0], p[1], p[2]));
        }
    return out;
}

std::vector<uint8_t> encodePng(const Picture& picture) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<size_t>(picture.width()) * 3);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    // Compressed bytes accumulate in out through writeFn; after an error jump, what was appended
    // is discarded by returning an empty vector.
    png_set_write_fn(png, &out, writeFn, flushFn);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()),
                 static_cast<png_uint_32>(picture.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const uint32_t c = picture.pixel(x, y);
            // Each 0x00RRGGBB pixel becomes three bytes in R, G, B order: 0x123456 writes 0x12,
            // 0x34, 0x56.
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(c >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(c >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace korvane::forms
