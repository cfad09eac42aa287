// Picture decoders, the 32-bit BMP writer and loading pictures from files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "vcl/graphics.h"

namespace {

using vcl::TGraphic;
using vcl::TRaster;

// Packs channels with alpha in the top byte, e.g. Argb(255, 255, 0, 0) is 0xFFFF0000; A, R, G and
// B below unpack the same layout.
constexpr uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
unsigned A(uint32_t p) {
    return p >> 24;
}
unsigned R(uint32_t p) {
    return (p >> 16) & 0xFF;
}
unsigned G(uint32_t p) {
    return (p >> 8) & 0xFF;
}
unsigned B(uint32_t p) {
    return p & 0xFF;
}

// Builds a row-major raster where pixel (x, y) sits at y * w + x; the size_t casts keep w * h from
// overflowing int for the large sizes the limit tests use.
TRaster Fill(int w, int h, const std::function<uint32_t(int, int)>& colour) {
    TRaster r{w, h, std::vector<uint32_t>(size_t(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r.Pixels[size_t(y) * w + x] = colour(x, y);
    return r;
}

// Every pixel different, so a swapped channel, row or column shows.
TRaster Gradient(int w, int h) {
    // Each channel wraps at 256, e.g. pixel (2, 1) gets red 74, green 59 and blue 33.
    return Fill(w, h, [](int x, int y) {
        return Argb(255, x * 37 % 256, y * 59 % 256, (x + y) * 11 % 256);
    });
}

// Reads a little-endian 32-bit value at a byte offset; it does no bounds check, so callers keep at
// + 4 within the string.
uint32_t Le32(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
unsigned Le16(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

// --- encoders used to make test files ---------------------------------------------------------

enum class JpegInput { Rgb, Gray, Cmyk };

// Compresses a raster in memory with libjpeg at quality 95, one scanline per write; when a scan
// script is given it replaces the scan list set by simple progression and must stay alive until
// compression finishes.
std::string MakeJpeg(const TRaster& r, JpegInput input, bool progressive,
                     const std::vector<jpeg_scan_info>* script = nullptr) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = r.Width;
    c.image_height = r.Height;
    // Component count follows the input kind: 1 for grey, 4 for CMYK, 3 for RGB.
    c.input_components = input == JpegInput::Gray ? 1 : input == JpegInput::Cmyk ? 4 : 3;
    c.in_color_space = input == JpegInput::Gray   ? JCS_GRAYSCALE
                       : input == JpegInput::Cmyk ? JCS_CMYK
                                                  : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    // The script is assigned after jpeg_simple_progression so that it overrides the generated
    // progression.
    if (progressive) jpeg_simple_progression(&c);
    if (script) {
        c.scan_info = script->data();
        c.num_scans = static_cast<int>(script->size());
    }
    jpeg_start_compress(&c, TRUE);
    // One scanline of samples, reused for every row.
    std::vector<JSAMPLE> row(size_t(r.Width) * c.input_components);
    while (c.next_scanline < c.image_height) {
        const uint32_t* src = r.Pixels.data() + size_t(c.next_scanline) * r.Width;
        JSAMPLE* d = row.data();
        for (int x = 0; x < r.Width; ++x) {
            const uint32_t p = src[x];
            // Grey input takes only the red channel, so grey rasters must keep R equal to G and B.
            if (input == JpegInput::Gray) {
                *d++ = JSAMPLE(R(p));
            } else if (input == JpegInput::Rgb) {
                *d++ = JSAMPLE(R(p)), *d++ = JSAMPLE(G(p)), *d++ = JSAMPLE(B(p));
            } else {
                // Adobe-style inverted CMYK: stored value 255 - ink; ink C = 255 - R, K = 0.
                *d++ = JSAMPLE(R(p)), *d++ = JSAMPLE(G(p)), *d++ = JSAMPLE(B(p)), *d++ = 255;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    // The compressed bytes are copied out before the library state is destroyed and the memory
    // buffer, allocated by jpeg_mem_dest, is released with free.
    std::string out(reinterpret_cast<char*>(mem), size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

enum class PngInput { Bgra, Rgb, Gray };

// Encodes with libpng's simplified API in two passes: the first call with no output buffer reports
// the needed size, the second writes into a string of that size.
std::string MakePng(const TRaster& r, PngInput input) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = r.Width;
    image.height = r.Height;
    // Grey input again keeps only the red channel; BGRA is the only format that carries alpha.
    image.format = input == PngInput::Bgra  ? PNG_FORMAT_BGRA
                   : input == PngInput::Rgb ? PNG_FORMAT_RGB
                                            : PNG_FORMAT_GRAY;
    std::vector<png_byte> buf;
    for (uint32_t p : r.Pixels) {
        if (input == PngInput::Bgra)
            buf.insert(buf.end(), {png_byte(B(p)), png_byte(G(p)), png_byte(R(p)), png_byte(A(p))});
        if (input == PngInput::Rgb)
            buf.insert(buf.end(), {png_byte(R(p)), png_byte(G(p)), png_byte(B(p))});
        if (input == PngInput::Gray) buf.push_back(png_byte(R(p)));
    }
    png_alloc_size_t size = 0;
    // Row stride 0 means rows are packed with no padding.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, buf.data(), 0, nullptr))
        << image.message;
    std::string out(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, buf.data(), 0, nullptr))
        << image.message;
    // The second call stores the size actually written, which can be smaller than the first
    // estimate.
    out.resize(size);
    return out;
}

// One GIF image with its placement on the screen; delayCs is in hundredths of a second, which the
// decoder is expected to report as milliseconds, e.g. 10 becomes 100.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // width * height, top-down
    int delayCs = -1;              // -1: no control block
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
    bool interlace = false;
    std::vector<GifColorType> localMap;
};

// giflib output callback: appends to the string passed as UserData and reports all n bytes
// written.
int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), size_t(n));
    return n;
}

// Writes a GIF89a stream with an 8-bit colour resolution, background index 0 and the given global
// map, then for each frame an optional control block, the image descriptor and the rows in the
// order the interlace flag demands.
std::string MakeGif(int screenW, int screenH, std::vector<GifColorType> global,
                    const std::vector<GifFrame>& frames) {
    std::string out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &err);
    EXPECT_NE(gif, nullptr);
    // GIF89a is needed for the graphics control extensions written below.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(global.size()), global.data());
    EXPECT_EQ(EGifPutScreenDesc(gif, screenW, screenH, 8, 0, map), GIF_OK);
    // The screen descriptor keeps its own copy of the map, so the temporary one is freed here.
    GifFreeMapObject(map);
    for (const GifFrame& f : frames) {
        if (f.delayCs >= 0) {
            GraphicsControlBlock gcb{f.disposal, false, f.delayCs, f.transparent};
            GifByteType ext[4];
            const size_t n = EGifGCBToExtension(&gcb, ext);
            EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext), GIF_OK);
        }
        ColorMapObject* local = f.localMap.empty()
                                    ? nullptr
                                    : GifMakeMapObject(int(f.localMap.size()), f.localMap.data());
        EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local),
                  GIF_OK);
        if (local) GifFreeMapObject(local);
        std::vector<int> order;
        // Interlaced rows go out in four passes: every 8th from 0, every 8th from 4, every 4th
        // from 2, every 2nd from 1; for height 10 that is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        if (f.interlace) {
            for (int start : {0, 4, 2, 1})
                for (int y = start; y < f.height; y += start == 0   ? 8
                                                       : start == 4 ? 8
                                                       : start == 2 ? 4
                                                                    : 2)
                    order.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y) order.push_back(y);
        }
        // Each row is copied out of the top-down index buffer at y * width.
        for (int y : order) {
            std::vector<GifPixelType> line(f.indices.begin() + size_t(y) * f.width,
                                           f.indices.begin() + size_t(y + 1) * f.width);
            EXPECT_EQ(EGifPutLine(gif, line.data(), f.width), GIF_OK);
        }
        // The encoder keeps its copy of a local map until the next image and then drops it
        // without freeing it.
        if (gif->Image.ColorMap) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
    }
    EXPECT_EQ(EGifCloseFile(gif, &err), GIF_OK);
    return out;
}

// Index 0 is black, 1 red, 2 green, 3 blue; kClear is fully transparent black, which the decoder
// is expected to produce for uncovered or cleared pixels.
const std::vector<GifColorType> kPalette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
constexpr uint32_t kRed = Argb(255, 255, 0, 0), kGreen = Argb(255, 0, 255, 0),
                   kBlue = Argb(255, 0, 0, 255), kClear = 0;

// A frame of one palette index at the given place and size, with no control block.
GifFrame Solid(int left, int top, int w, int h, uint8_t index) {
    GifFrame f;
    f.left = left, f.top = top, f.width = w, f.height = h;
    f.indices.assign(size_t(w) * h, index);
    return f;
}

// A 24-bit BMP as ordinary programs write it: rows padded to 4 bytes.
std::string MakeBmp24(const TRaster& r, bool topDown) {
    // Row bytes rounded up to a multiple of 4, e.g. width 5 gives 15 bytes padded to 16.
    const int stride = (r.Width * 3 + 3) & ~3;
    std::string b = "BM";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](unsigned v) { b += char(v & 0xFF), b += char(v >> 8); };
    // File header: total size, two reserved words, and pixel data at 54, which is the 14-byte file
    // header plus the 40-byte info header.
    put32(54 + stride * r.Height), put16(0), put16(0), put32(54);
    // Info header: a negative height marks top-down rows; one plane, 24 bits per pixel.
    put32(40), put32(r.Width), put32(uint32_t(topDown ? -r.Height : r.Height)), put16(1), put16(24);
    // No compression, the pixel data size, 2835 pixels per metre on both axes, and no palette.
    put32(0), put32(stride * r.Height), put32(2835), put32(2835), put32(0), put32(0);
    for (int i = 0; i < r.Height; ++i) {
        // Bottom-up files store the last raster row first.
        const int y = topDown ? i : r.Height - 1 - i;
        for (int x = 0; x < r.Width; ++x) {
            const uint32_t p = r.Pixels[size_t(y) * r.Width + x];
            b += char(B(p)), b += char(G(p)), b += char(R(p));
        }
        b.append(size_t(stride - r.Width * 3), '\0');
    }
    return b;
}

// Compares sizes first, then stops at the first differing pixel and reports it as x,y.
void ExpectSameRaster(const TRaster& got, const TRaster& want) {
    ASSERT_EQ(got.Width, want.Width);
    ASSERT_EQ(got.Height, want.Height);
    ASSERT_EQ(got.Pixels.size(), want.Pixels.size());
    for (size_t i = 0; i < want.Pixels.size(); ++i)
        ASSERT_EQ(got.Pixels[i], want.Pixels[i])
            << "pixel " << i % want.Width << "," << i / want.Width;
}

// --- JPEG -------------------------------------------------------------------------------------

TEST(CodecsJpeg, DecodesBaselineProgressiveGrayAndCmyk) {
    // Four 16 x 16 blocks of one colour each, so subsampling and rounding stay inside a block.
    const uint32_t colours[4] = {Argb(255, 220, 30, 40), Argb(255, 20, 200, 60),
                                 Argb(255, 30, 40, 210), Argb(255, 200, 150, 50)};
    // Pixel (x, y) takes colour (y / 16) * 2 + x / 16, so the four quadrants are red-ish,
    // green-ish, blue-ish and yellow-ish.
    const TRaster colour =
        Fill(32, 32, [&](int x, int y) { return colours[(y / 16) * 2 + x / 16]; });
    // Grey levels 30, 100, 170 and 240, one per block.
    const TRaster gray = Fill(32, 32, [](int x, int y) {
        const unsigned v = 30 + 70 * ((y / 16) * 2 + x / 16);
        return Argb(255, v, v, v);
    });
    struct Case {
        const char* name;
        JpegInput input;
        bool progressive;
        const TRaster* picture;
    } cases[] = {{"baseline", JpegInput::Rgb, false, &colour},
                 {"progressive", JpegInput::Rgb, true, &colour},
                 {"gray", JpegInput::Gray, false, &gray},
                 {"cmyk", JpegInput::Cmyk, false, &colour}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is decoded and sampled at the middle of each 16 x 16 block, where compression
        // error is smallest.
        auto g = vcl::DecodeJpeg(MakeJpeg(*c.picture, c.input, c.progressive));
        ASSERT_TRUE(g);
        EXPECT_EQ(g->kind, TGraphic::Kind::Jpeg);
        ASSERT_EQ(g->Frames.size(), 1u);
        const TRaster& r = g->Frames[0];
        ASSERT_EQ(r.Width, 32);
        ASSERT_EQ(r.Height, 32);
        ASSERT_EQ(r.Pixels.size(), 32u * 32u);
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 2; ++bx) {
                // Block centre offset, e.g. bx 0, by 1 gives row 24, column 8, index 776.
                const size_t at = size_t(by * 16 + 8) * 32 + bx * 16 + 8;
                const uint32_t want = c.picture->Pixels[at], got = r.Pixels[at];
                EXPECT_EQ(A(got), 255u);
                // JPEG is lossy, so each channel only has to lie within 8 of the source.
                EXPECT_NEAR(int(R(got)), int(R(want)), 8) << "block " << bx << "," << by;
                EXPECT_NEAR(int(G(got)), int(G(want)), 8) << "block " << bx << "," << by;
                EXPECT_NEAR(int(B(got)), int(B(want)), 8) << "block " << bx << "," << by;
            }
    }
}

// The default progression must decode while the script's 694 scans must be refused as invalid.
TEST(CodecsJpeg, RefusesProgressiveFileWithTooManyScans) {
    // One scan per coefficient and bit: 1 + 63 * 11 scans of an 8 x 8 grey picture. A valid
    // file, but each scan is a pass over the whole picture.
    std::vector<jpeg_scan_info> script;
    // Fields are component count, component index, spectral start and end, and the previous and
    // current successive-approximation bit.
    script.push_back({1, {0}, 0, 0, 0, 0});
    for (int k = 1; k <= 63; ++k) {
        // For each coefficient k: a first scan at bit 10, then ten refinement scans down to bit 0,
        // eleven scans per coefficient.
        script.push_back({1, {0}, k, k, 0, 10});
        for (int al = 9; al >= 0; --al) script.push_back({1, {0}, k, k, al + 1, al});
    }
    const TRaster pic = Fill(8, 8, [](int x, int y) { return Argb(255, x * 30, x * 30, x * 30); });
    const std::string few = MakeJpeg(pic, JpegInput::Gray, true);
    EXPECT_NO_THROW(vcl::DecodeJpeg(few));
    const std::string many = MakeJpeg(pic, JpegInput::Gray, true, &script);
    EXPECT_THROW(vcl::DecodeJpeg(many), vcl::EInvalidGraphic);
}

// --- PNG --------------------------------------------------------------------------------------

TEST(CodecsPng, DecodesExactlyWithAlpha) {
    TRaster withAlpha = Gradient(7, 5);
    withAlpha.Pixels[3] = Argb(128, 10, 20, 30);
    withAlpha.Pixels[9] = Argb(1, 200, 100, 50);
    withAlpha.Pixels[20] = Argb(254, 0, 255, 7);
    auto g = vcl::DecodePng(MakePng(withAlpha, PngInput::Bgra));
    EXPECT_EQ(g->kind, TGraphic::Kind::Png);
    ASSERT_EQ(g->Frames.size(), 1u);
    ExpectSameRaster(g->Frames[0], withAlpha);

    const TRaster opaque = Gradient(9, 4);
    // Opaque RGB input must come back with alpha 255 and exact colours.
    ExpectSameRaster(vcl::DecodePng(MakePng(opaque, PngInput::Rgb))->Frames[0], opaque);

    const TRaster gray =
        Fill(6, 3, [](int x, int y) { return Argb(255, x * 40 + y, x * 40 + y, x * 40 + y); });
    ExpectSameRaster(vcl::DecodePng(MakePng(gray, PngInput::Gray))->Frames[0], gray);
}

// --- GIF --------------------------------------------------------------------------------------

TEST(CodecsGif, ComposesFramesWithDelaysTransparencyAndDisposal) {
    std::vector<GifFrame> frames;
    // Frame 0 covers the 4 x 3 screen in red and is left in place.
    frames.push_back(Solid(0, 0, 4, 3, 1));  // all red, left in place
    frames.back().delayCs = 10, frames.back().disposal = DISPOSE_DO_NOT;
    frames.push_back(Solid(1, 1, 2, 1, 2));  // green, second pixel transparent, then cleared
    // Index 3 is the transparent index for this frame, so pixel (2, 1) keeps the red beneath.
    frames.back().indices[1] = 3;
    frames.back().delayCs = 25, frames.back().disposal = DISPOSE_BACKGROUND,
    frames.back().transparent = 3;
    // Frame 2 is drawn after frame 1's area (1, 1) to (2, 1) is cleared, and its local map makes
    // index 0 blue at (0, 0).
    frames.push_back(Solid(0, 0, 1, 1, 0));  // own colour map: index 0 is blue; then undone
    frames.back().localMap = {{0, 0, 255}, {9, 9, 9}};
    frames.back().delayCs = 5, frames.back().disposal = DISPOSE_PREVIOUS;
    // Frame 3 restores what was under frame 2 and is clipped to the screen, so only (3, 2) turns
    // green.
    frames.push_back(Solid(3, 2, 2, 2, 2));  // no control block; hangs over the corner
    const std::string file = MakeGif(4, 3, kPalette, frames);

    auto g = vcl::DecodeGif(file);
    EXPECT_EQ(g->kind, TGraphic::Kind::Gif);
    EXPECT_EQ(g->Width(), 4);
    EXPECT_EQ(g->Height(), 3);
    ASSERT_EQ(g->Frames.size(), 4u);
    // Delays are 10 times the centiseconds, and 0 for the frame with no control block.
    EXPECT_EQ(g->DelaysMs, (std::vector<int>{100, 250, 50, 0}));

    const uint32_t R_ = kRed, G_ = kGreen, B_ = kBlue, C_ = kClear;
    // Each row is one frame's 12 pixels at y * 4 + x: frame 1 adds green at index 5; frame 2 shows
    // 5 and 6 cleared and blue at 0; frame 3 has blue undone and green at 11.
    const std::vector<std::vector<uint32_t>> want = {
        {R_, R_, R_, R_, R_, R_, R_, R_, R_, R_, R_, R_},
        {R_, R_, R_, R_, R_, G_, R_, R_, R_, R_, R_, R_},
        {B_, R_, R_, R_, R_, C_, C_, R_, R_, R_, R_, R_},
        {R_, R_, R_, R_, R_, C_, C_, R_, R_, R_, R_, G_},
    };
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ExpectSameRaster(g->Frames[i], TRaster{4, 3, want[i]});
    }
}

// Ten rows of two pixels on an 11-row screen; rows get palette index y % 4.
TEST(CodecsGif, InterlacedRowsComeOutInOrderAndStartTransparent) {
    // Ten rows, each its own colour, covering the screen but its last row.
    GifFrame f = Solid(0, 0, 2, 10, 0);
    for (int y = 0; y < 10; ++y)
        f.indices[size_t(y) * 2] = f.indices[size_t(y) * 2 + 1] = uint8_t(y % 4);
    f.interlace = true;
    auto g = vcl::DecodeGif(MakeGif(2, 11, kPalette, {f}));
    ASSERT_EQ(g->Frames.size(), 1u);
    EXPECT_EQ(g->DelaysMs, std::vector<int>{0});
    const TRaster& r = g->Frames[0];
    ASSERT_EQ(r.Height, 11);
    for (int y = 0; y < 10; ++y) {
        const GifColorType& c = kPalette[size_t(y % 4)];
        // The second column of each row is checked, at index y * 2 + 1.
        EXPECT_EQ(r.Pixels[size_t(y) * 2 + 1], Argb(255, c.Red, c.Green, c.Blue)) << "row " << y;
    }
    // Index 20 is the first pixel of row 10, which no frame covers.
    EXPECT_EQ(r.Pixels[20], kClear);
}

// --- BMP --------------------------------------------------------------------------------------

TEST(CodecsBmp, CaptureOf80x20WritesTheFixedHeaderAndBgr0Pixels) {
    // Alpha bytes of all kinds: the file's fourth byte is 0 whatever the raster holds.
    TRaster r = Fill(
        80, 20, [](int x, int y) { return Argb(x % 3 == 0 ? 0xFF : x, x * 3, y * 12, x + y); });
    // The expected size is 54 header bytes plus 80 * 20 * 4 = 6400 pixel bytes.
    const std::string f = vcl::EncodeBmp32(r);
    ASSERT_EQ(f.size(), 6454u);
    EXPECT_EQ(f.substr(0, 2), "BM");
    // Fixed header fields in order: file size, reserved words, pixel offset, header size 40,
    // width, positive height (bottom-up), one plane, 32 bits, no compression, image size.
    EXPECT_EQ(Le32(f, 2), 6454u);
    EXPECT_EQ(Le16(f, 6), 0u);
    EXPECT_EQ(Le16(f, 8), 0u);
    EXPECT_EQ(Le32(f, 10), 54u);
    EXPECT_EQ(Le32(f, 14), 40u);
    EXPECT_EQ(Le32(f, 18), 80u);
    EXPECT_EQ(Le32(f, 22), 20u);
    EXPECT_EQ(Le16(f, 26), 1u);
    EXPECT_EQ(Le16(f, 28), 32u);
    EXPECT_EQ(Le32(f, 30), 0u);
    EXPECT_EQ(Le32(f, 34), 6400u);
    // Resolution and colour-count fields are all written as 0.
    for (size_t at : {38u, 42u, 46u, 50u}) EXPECT_EQ(Le32(f, at), 0u) << "offset " << at;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            // Row y of the raster is stored at row 19 - y of the file, 4 bytes per pixel.
            const size_t at = 54 + (size_t(19 - y) * 80 + x) * 4;  // bottom row first
            const uint32_t p = r.Pixels[size_t(y) * 80 + x];
            ASSERT_EQ(uint8_t(f[at]), B(p)) << x << "," << y;
            ASSERT_EQ(uint8_t(f[at + 1]), G(p)) << x << "," << y;
            ASSERT_EQ(uint8_t(f[at + 2]), R(p)) << x << "," << y;
            ASSERT_EQ(uint8_t(f[at + 3]), 0u) << x << "," << y;
        }
}

TEST(CodecsBmp, ReadsBackOwn32BitAndOrdinary24BitFiles) {
    const TRaster pic = Gradient(5, 3);  // 5 * 3 bytes per 24-bit row: one byte of padding
    {
        SCOPED_TRACE("own 32-bit");
        // The file written by EncodeBmp32 must decode to the same pixels, including the alpha the
        // test picture carries.
        auto g = vcl::DecodeBmp(vcl::EncodeBmp32(pic));
        EXPECT_EQ(g->kind, TGraphic::Kind::Bitmap);
        ASSERT_EQ(g->Frames.size(), 1u);
        ExpectSameRaster(g->Frames[0], pic);
    }
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "24-bit top-down" : "24-bit bottom-up");
        ExpectSameRaster(vcl::DecodeBmp(MakeBmp24(pic, topDown))->Frames[0], pic);
    }
}

// --- sizes and damaged files ------------------------------------------------------------------

using Decoder = std::shared_ptr<TGraphic> (*)(const std::string&);

// One picture format under test; magic is the leading signature, used to build noise that gets
// past a signature check.
struct Format {
    const char* name;
    Decoder decode;
    std::string valid;
    std::string magic;
};

// A 16 x 16 picture in every supported encoding plus a two-frame GIF with one interlaced frame, so
// damage reaches the GIF decoder's interlace and control-block paths.
std::vector<Format> Formats() {
    const TRaster pic = Gradient(16, 16);
    std::vector<GifFrame> frames = {Solid(0, 0, 6, 5, 1), Solid(1, 1, 3, 3, 2)};
    frames[0].delayCs = 7;
    frames[1].delayCs = 9, frames[1].interlace = true;
    return {
        {"jpeg", vcl::DecodeJpeg, MakeJpeg(pic, JpegInput::Rgb, false), "\xFF\xD8\xFF"},
        {"progressive jpeg", vcl::DecodeJpeg, MakeJpeg(pic, JpegInput::Rgb, true), "\xFF\xD8\xFF"},
        {"png", vcl::DecodePng, MakePng(pic, PngInput::Bgra), std::string("\x89PNG\r\n\x1A\n", 8)},
        {"gif", vcl::DecodeGif, MakeGif(6, 5, kPalette, frames), "GIF89a"},
        {"bmp", vcl::DecodeBmp, vcl::EncodeBmp32(pic), "BM"},
        {"bmp24", vcl::DecodeBmp, MakeBmp24(pic, false), "BM"}};
}

TEST(CodecsDamaged, EmptyRandomAndCutFilesRaiseInvalidGraphic) {
    // A fixed seed keeps the noise the same on every run.
    std::mt19937 rng(20240611);
    for (const Format& fmt : Formats()) {
        SCOPED_TRACE(fmt.name);
        ASSERT_NO_THROW(fmt.decode(fmt.valid));
        std::vector<std::pair<std::string, std::string>> cases = {{"empty", ""}};
        for (size_t n : {1u, 8u, 100u, 5000u}) {
            std::string noise(n, '\0'), tagged = fmt.magic;
            for (char& c : noise) c = char(rng());
            for (size_t i = 0; i < n; ++i) tagged += char(rng());
            cases.push_back({"noise " + std::to_string(n), noise});
            cases.push_back({"magic and noise " + std::to_string(n), tagged});
        }
        // Every proper prefix of a valid file must be refused, from one byte up to one byte short.
        for (size_t len = 1; len < fmt.valid.size(); ++len)
            cases.push_back({"cut at " + std::to_string(len), fmt.valid.substr(0, len)});
        for (const auto& [what, bytes] : cases)
            EXPECT_THROW(fmt.decode(bytes), vcl::EInvalidGraphic) << what;
    }
}

TEST(CodecsDamaged, ChangedBytesGiveAPictureOrInvalidGraphic) {
    // Every outcome but a consistent picture or EInvalidGraphic is a fault (run with the
    // sanitizers to see memory faults).
    std::mt19937 rng(7);
    for (const Format& fmt : Formats()) {
        SCOPED_TRACE(fmt.name);
        // 400 rounds per format, each changing 1 to 4 random bytes of a valid file.
        for (int round = 0; round < 400; ++round) {
            std::string bytes = fmt.valid;
            const int changes = 1 + int(rng() % 4);
            for (int i = 0; i < changes; ++i) bytes[rng() % bytes.size()] = char(rng());
            // A decode may succeed, but then every frame must hold exactly width * height pixels
            // and a GIF one delay per frame.
            try {
                auto g = fmt.decode(bytes);
                ASSERT_FALSE(g->Frames.empty());
                for (const TRaster& r : g->Frames)
                    ASSERT_EQ(r.Pixels.size(), size_t(r.Width) * size_t(r.Height));
                if (g->kind == TGraphic::Kind::Gif) {
                    ASSERT_EQ(g->DelaysMs.size(), g->Frames.size());
                }
            } catch (const vcl::EInvalidGraphic&) {
            }
        }
    }
}

// A PNG chunk with its length and CRC.
std::string PngChunk(const char* type, const std::string& data) {
    std::string c;
    for (int i = 3; i >= 0; --i) c += char((data.size() >> (8 * i)) & 0xFF);
    c += std::string(type, 4) + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.data() + 4), uInt(c.size() - 4));
    for (int i = 3; i >= 0; --i) c += char((crc >> (8 * i)) & 0xFF);
    return c;
}

TEST(CodecsLimits, RefusesPicturesBeyond16384PixelsOr64MiPixels) {
    const auto wide = [](int w, int h) {
        return Fill(w, h, [](int x, int) { return Argb(255, x & 0xFF, 1, 2); });
    };
    // A PNG header claiming 16384 x 4097 (within both sides, beyond 64 Mi pixels) over a
    // few bytes of image data.
    std::string ihdr = {0, 0, 0x40, 0, 0, 0, 0x10, 0x01, 8, 6, 0, 0, 0};
    // The image data is far too short for that size, so refusal has to come from the header before
    // decoding.
    const std::string bigPng =
        std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) +
        PngChunk("IDAT", std::string("\x78\x9C\x63\x00\x00\x00\x01\x00\x01", 9)) +
        PngChunk("IEND", "");
    // 2048 x 2048 is 4 Mi pixels: 16 frames fit in 64 Mi pixels, the 17th is one too many.
    std::vector<GifFrame> dots(17, Solid(0, 0, 1, 1, 1));
    struct Case {
        const char* name;
        Decoder decode;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"bmp 16384 wide", vcl::DecodeBmp, vcl::EncodeBmp32(wide(16384, 1)), true},
        {"bmp 16385 wide", vcl::DecodeBmp, MakeBmp24(wide(16385, 1), false), false},
        {"bmp 16385 high", vcl::DecodeBmp, MakeBmp24(wide(1, 16385), true), false},
        {"png 16384 wide", vcl::DecodePng, MakePng(wide(16384, 1), PngInput::Rgb), true},
        {"png 16385 wide", vcl::DecodePng, MakePng(wide(16385, 1), PngInput::Rgb), false},
        {"png over 64 Mi pixels", vcl::DecodePng, bigPng, false},
        {"jpeg 16385 wide", vcl::DecodeJpeg, MakeJpeg(wide(16385, 8), JpegInput::Gray, false),
         false},
        {"gif screen 16385 wide", vcl::DecodeGif,
         MakeGif(16385, 1, kPalette, {Solid(0, 0, 1, 1, 1)}), false},
        {"gif screen over 64 Mi pixels", vcl::DecodeGif,
         MakeGif(16384, 4097, kPalette, {Solid(0, 0, 1, 1, 1)}), false},
        {"gif frames over 64 Mi pixels", vcl::DecodeGif, MakeGif(2048, 2048, kPalette, dots),
         false},
    };
    // Cases marked ok must decode; every other case must raise EInvalidGraphic.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ok) {
            EXPECT_NO_THROW(c.decode(c.bytes));
        } else {
            EXPECT_THROW(c.decode(c.bytes), vcl::EInvalidGraphic);
        }
    }
}

TEST(CodecsBmp, RefusesOtherKindsOfBitmap) {
    const std::string good = vcl::EncodeBmp32(Gradient(4, 4));
    // Copies the valid 4 x 4 file and overwrites bytes starting at an offset.
    auto patched = [&](size_t at, std::initializer_list<uint8_t> v) {
        std::string b = good;
        for (uint8_t c : v) b[at++] = char(c);
        return b;
    };
    // Offsets are the info header fields checked above: 28 bits per pixel, 30 compression, 14
    // header size, 26 planes, 18 width, 10 pixel offset, 0 signature.
    const std::pair<const char*, std::string> cases[] = {
        {"8 bits per pixel", patched(28, {8, 0})},
        {"16 bits per pixel", patched(28, {16, 0})},
        {"run-length compressed", patched(30, {1, 0, 0, 0})},
        {"bit fields", patched(30, {3, 0, 0, 0})},
        {"core header", patched(14, {12, 0, 0, 0})},
        {"two planes", patched(26, {2, 0})},
        {"zero width", patched(18, {0, 0, 0, 0})},
        {"pixels beyond the end", patched(10, {60, 0, 0, 0})},
        {"not BM", patched(0, {'B', 'A'})},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_THROW(vcl::DecodeBmp(bytes), vcl::EInvalidGraphic) << what;
}

// --- pictures loaded from files ---------------------------------------------------------------

class CodecsPicture : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in the template, giving each test its own fresh directory.
    void SetUp() override {
        char tmpl[] = "/tmp/codecs_test.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    // The directory and every file a test wrote are removed after each test.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Overwrites any earlier content at the path.
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string dir_;
};

TEST_F(CodecsPicture, MissingFileRaisesOpenErrorWithFullPath) {
    vcl::TPicture pic;
    try {
        pic.LoadFromFile(Path("missing.jpg"));
        FAIL() << "no error";
    } catch (const vcl::EFOpenError& e) {
        // The message carries the path as given plus the system error text.
        EXPECT_EQ(e.Message,
                  "Cannot open file \"" + Path("missing.jpg") + "\". No such file or directory");
    }
    // A relative Windows-style name is reported with the full local path.
    struct InDir {
        std::filesystem::path old = std::filesystem::current_path();
        explicit InDir(const std::string& d) { std::filesystem::current_path(d); }
        ~InDir() { std::filesystem::current_path(old); }
    } inDir(dir_);
    try {
        pic.LoadFromFile("pics\\66u.jpg");
        ADD_FAILURE() << "no error";
    } catch (const vcl::EFOpenError& e) {
        // The backslash name is expected to be resolved against the working directory and reported
        // with forward slashes.
        EXPECT_EQ(e.Message, "Cannot open file \"" + std::filesystem::current_path().string() +
                                 "/pics/66u.jpg\". No such file or directory");
    }
    // Failed loads leave the picture without a graphic.
    EXPECT_TRUE(pic.Empty());
}

TEST_F(CodecsPicture, GarbageInAPictureFileRaisesInvalidGraphic) {
    // Each extension gets the same non-picture bytes and must raise EInvalidGraphic.
    for (const char* name : {"bad.jpg", "bad.png", "bad.gif", "bad.bmp"}) {
        Write(Path(name), "this is not a picture at all");
        vcl::TPicture pic;
        EXPECT_THROW(pic.LoadFromFile(Path(name)), vcl::EInvalidGraphic) << name;
    }
}

TEST_F(CodecsPicture, RemembersFileNameAndDecodesAgainAfterAChange) {
    const std::string path = Path("Cell.BMP");
    const TRaster red = Fill(3, 2, [](int, int) { return kRed; });
    const TRaster blue = Fill(3, 2, [](int, int) { return kBlue; });
    Write(path, vcl::EncodeBmp32(red));

    vcl::TPicture pic;
    pic.LoadFromFile(path);
    EXPECT_EQ(pic.FileName(), path);
    ASSERT_TRUE(pic.Graphic());
    ExpectSameRaster(pic.Graphic()->Frames[0], red);
    // Loading the same unchanged file again is expected to return the same shared graphic object.
    const auto first = pic.Graphic();
    pic.LoadFromFile(path);
    EXPECT_EQ(pic.Graphic(), first) << "an unchanged file is decoded once";

    // Rewritten in place: same size and inode, only the time tells.
    Write(path, vcl::EncodeBmp32(blue));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Access time is kept; modification time moves 10 seconds later.
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 10, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    pic.LoadFromFile(path);
    ExpectSameRaster(pic.Graphic()->Frames[0], blue);

    // Replaced by another file of another kind of content under the same name.
    const TRaster big = Gradient(5, 4);
    Write(path + ".new", vcl::EncodeBmp32(big));
    // Rename replaces the file with a new one of another size under the same name, which must also
    // trigger a fresh decode.
    std::filesystem::rename(path + ".new", path);
    pic.LoadFromFile(path);
    ExpectSameRaster(pic.Graphic()->Frames[0], big);
    EXPECT_EQ(pic.FileName(), path);
}

}  // namespace
