/*
 * Turns canvases into the bytes of image files, each written into a std::string and returned.
 * JPEG, PNG and GIF go through libjpeg, libpng and giflib; BMP and a one-frame empty SWF are laid
 * out by hand. Only PNG keeps alpha: the other image encoders first flatten each pixel onto black
 * with OverBlack. Library failures reach callbacks or checks that throw std::runtime_error, and
 * each library encoder frees its library state in a catch block before rethrowing. The GIF encoder
 * builds one palette for all frames by median cut, then maps every pixel to its nearest palette
 * entry.
 */
#include "encode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <map>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace art {

namespace {

// Low byte first; bits above 16 are dropped.
void PutLe16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// The low half is written first, giving a little-endian 32-bit value.
void PutLe32(std::string& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

// Multiplies each channel by alpha / 255, as if drawn over black, with integer division
// truncating. For example (200, 100, 0, 128) becomes (100, 50, 0, 255).
Rgba OverBlack(Rgba p) {
    return Rgba{static_cast<uint8_t>(p.r * p.a / 255), static_cast<uint8_t>(p.g * p.a / 255),
                static_cast<uint8_t>(p.b * p.a / 255), 255};
}

// --- JPEG ---

struct JpegErrorMgr {
    // Holds only the standard error manager; its exit hook is replaced in EncodeJpeg.
    jpeg_error_mgr base;
};

// libjpeg calls this on a fatal error. It formats the library's message and throws, so control
// never returns to the library.
[[noreturn]] void JpegFail(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    throw std::runtime_error(std::string("JPEG encoder: ") + message);
}

// --- PNG ---

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    // The string given to png_set_write_fn comes back as the io pointer, and each chunk of output
    // is appended to it.
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Output goes to memory, so there is nothing to flush.
void PngFlush(png_structp) {}

[[noreturn]] void PngFail(png_structp, png_const_charp message) {
    throw std::runtime_error(std::string("PNG encoder: ") + message);
}

// --- GIF palette: median cut over the colours of all frames ---

using Rgb3 = std::array<uint8_t, 3>;

// A set of distinct colours with their pixel counts, which median cut keeps splitting.
struct Box {
    std::vector<std::pair<Rgb3, uint64_t>> colours;  // colour, pixel count
};

// Returns the channel with the largest spread and reports that spread through range. It starts at
// -1, so channel 0 wins when all spreads are zero, and ties keep the lower channel.
int WidestChannel(const Box& box, int* range) {
    int best = 0;
    *range = -1;
    for (int ch = 0; ch < 3; ++ch) {
        int lo = 255, hi = 0;
        for (const auto& [c, n] : box.colours) lo = std::min<int>(lo, c[ch]), hi = std::max<int>(hi, c[ch]);
        if (hi - lo > *range) *range = hi - lo, best = ch;
    }
    return best;
}

std::vector<Rgb3> MedianCut(const std::map<Rgb3, uint64_t>& histogram, size_t maxColours) {
    std::vector<Rgb3> palette;
    // When there are no more distinct colours than entries, the palette is exact, in the map's
    // colour order.
    if (histogram.size() <= maxColours) {
        for (const auto& [c, n] : histogram) palette.push_back(c);
        return palette;
    }
    std::vector<Box> boxes(1);
    for (const auto& entry : histogram) boxes[0].colours.push_back(entry);
    while (boxes.size() < maxColours) {
        // Split the box whose widest channel, weighted by its pixels, is the largest.
        size_t pick = boxes.size();
        double pickScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].colours.size() < 2) continue;
            int range = 0;
            WidestChannel(boxes[i], &range);
            uint64_t pixels = 0;
            for (const auto& [c, n] : boxes[i].colours) pixels += n;
            const double score = static_cast<double>(range) * std::sqrt(static_cast<double>(pixels));
            if (pick == boxes.size() || score > pickScore) pick = i, pickScore = score;
        }
        if (pick == boxes.size()) break;
        Box& box = boxes[pick];
        int range = 0;
        const int ch = WidestChannel(box, &range);
        // The colour itself breaks ties so the sort order, and with it the palette, is fixed.
        std::sort(box.colours.begin(), box.colours.end(), [ch](const auto& a, const auto& b) {
            return a.first[ch] != b.first[ch] ? a.first[ch] < b.first[ch] : a.first < b.first;
        });
        uint64_t total = 0;
        for (const auto& [c, n] : box.colours) total += n;
        uint64_t run = 0;
        // The cut is the first index where the pixels before it reach half the box's total. The
        // clamp keeps both halves non-empty. For counts 1, 1, 8 the half is never reached before
        // the end, so cut stops at 3 and is clamped to 2: the lower box gets {1, 1} and the upper
        // {8}.
        size_t cut = 1;
        for (; cut < box.colours.size(); ++cut) {
            run += box.colours[cut - 1].second;
            if (run * 2 >= total) break;
        }
        cut = std::clamp<size_t>(cut, 1, box.colours.size() - 1);
        Box upper;
        upper.colours.assign(box.colours.begin() + cut, box.colours.end());
        box.colours.resize(cut);
        boxes.push_back(std::move(upper));
    }
    // Each palette entry is the pixel-weighted mean of its box, rounded per channel.
    for (const Box& box : boxes) {
        double r = 0, g = 0, b = 0, n = 0;
        for (const auto& [c, count] : box.colours) {
            r += c[0] * double(count), g += c[1] * double(count), b += c[2] * double(count);
            n += double(count);
        }
        palette.push_back({static_cast<uint8_t>(std::lround(r / n)),
                           static_cast<uint8_t>(std::lround(g / n)),
                           static_cast<uint8_t>(std::lround(b / n))});
    }
    return palette;
}

// UserData is the output string given to EGifOpen.
int GifWriteOut(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// When gif is null, the message is looked up with error code 0.
void GifCheck(int result, GifFileType* gif, const char* what) {
    if (result != GIF_OK)
        throw std::runtime_error(std::string("GIF encoder: ") + what + ": " +
                                 GifErrorString(gif ? gif->Error : 0));
}

}  // namespace

std::string EncodeJpeg(const Canvas& canvas, int quality) {
    jpeg_compress_struct info{};
    JpegErrorMgr err{};
    // Replaces the standard exit hook, which would end the process, with JpegFail, so errors
    // arrive as exceptions caught below.
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = JpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_create_compress(&info);
    try {
        // libjpeg allocates the buffer and sets size as it writes. The buffer is released with
        // free on both paths.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = canvas.Width();
        info.image_height = canvas.Height();
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        // A sampling factor of 1 for every component keeps the colour channels at full resolution,
        // with no chroma subsampling.
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        jpeg_start_compress(&info, TRUE);
        std::vector<uint8_t> row(static_cast<size_t>(canvas.Width()) * 3);
        // jpeg_write_scanlines advances next_scanline, which picks the canvas row for each pass.
        while (info.next_scanline < info.image_height) {
            const int y = static_cast<int>(info.next_scanline);
            for (int x = 0; x < canvas.Width(); ++x) {
                const Rgba p = OverBlack(canvas.At(x, y));
                row[x * 3] = p.r, row[x * 3 + 1] = p.g, row[x * 3 + 2] = p.b;
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
    } catch (...) {
        jpeg_destroy_compress(&info);
        free(buffer);
        throw;
    }
    // The bytes are copied out before the library state and the buffer are released.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

std::string EncodePng(const Canvas& canvas) {
    std::string out;
    // PngFail is the error callback, so libpng failures are thrown into the catch below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, nullptr);
    if (!png) throw std::runtime_error("PNG encoder: out of memory");
    png_infop info = png_create_info_struct(png);
    try {
        // Thrown inside the try so that the catch still releases png.
        if (!info) throw std::runtime_error("PNG encoder: out of memory");
        png_set_write_fn(png, &out, PngWrite, PngFlush);
        // Level 9 is zlib's strongest compression.
        png_set_compression_level(png, 9);
        png_set_IHDR(png, info, canvas.Width(), canvas.Height(), 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(static_cast<size_t>(canvas.Width()) * 4);
        for (int y = 0; y < canvas.Height(); ++y) {
            for (int x = 0; x < canvas.Width(); ++x) {
                const Rgba p = canvas.At(x, y);
                row[x * 4] = p.r, row[x * 4 + 1] = p.g, row[x * 4 + 2] = p.b, row[x * 4 + 3] = p.a;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string EncodeGif(const std::vector<Canvas>& frames, const std::vector<int>& delaysCs) {
    // Needs at least one frame and exactly one delay per frame.
    if (frames.empty() || frames.size() != delaysCs.size())
        throw std::invalid_argument("GIF encoder: one delay per frame");
    const int w = frames[0].Width(), h = frames[0].Height();
    std::map<Rgb3, uint64_t> histogram;
    for (const Canvas& f : frames) {
        if (f.Width() != w || f.Height() != h)
            throw std::invalid_argument("GIF encoder: frames differ in size");
        // The histogram counts flattened colours across all frames, so the shared palette weighs
        // each colour by how often it appears in the whole animation.
        for (const Rgba& p : f.Pixels()) {
            const Rgba o = OverBlack(p);
            ++histogram[{o.r, o.g, o.b}];
        }
    }
    std::vector<Rgb3> palette = MedianCut(histogram, 256);
    // Finds the smallest power of two that holds the palette, never below 2. For example 200
    // colours need 8 bits (256 entries) and 3 colours need 2 bits (4 entries). Unused entries stay
    // black.
    int bits = 1;
    while ((1u << bits) < palette.size()) ++bits;
    const int mapSize = 1 << bits;
    std::vector<GifColorType> colours(mapSize, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = GifColorType{palette[i][0], palette[i][1], palette[i][2]};

    std::map<Rgb3, uint8_t> nearest;
    // Finds the nearest palette entry with channel weights 3, 4, 2, keeping the first entry on a
    // tie. Each distinct colour is searched once and cached in nearest.
    auto indexOf = [&](Rgb3 c) -> uint8_t {
        if (auto it = nearest.find(c); it != nearest.end()) return it->second;
        size_t best = 0;
        long bestD = -1;
        for (size_t i = 0; i < palette.size(); ++i) {
            const long dr = c[0] - palette[i][0], dg = c[1] - palette[i][1], db = c[2] - palette[i][2];
            const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (bestD < 0 || d < bestD) bestD = d, best = i;
        }
        return nearest[c] = static_cast<uint8_t>(best);
    };

    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWriteOut, &error);
    if (!gif) throw std::runtime_error(std::string("GIF encoder: ") + GifErrorString(error));
    ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());
    try {
        if (!map) throw std::runtime_error("GIF encoder: out of memory");
        // Marks the file as GIF89, whose extension blocks carry the loop and the frame delays.
        EGifSetGifVersion(gif, true);
        // Colour resolution 8 and background index 0, with one global colour map for all frames.
        GifCheck(EGifPutScreenDesc(gif, w, h, 8, 0, map), gif, "screen");
        // The application extension that tells viewers how often to loop: an 11-byte identifier,
        // then a 3-byte sub-block.
        GifCheck(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), gif, "loop");
        GifCheck(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), gif, "loop");
        const unsigned char loop[3] = {1, 0, 0};  // sub-block 1, loop count 0 = forever
        GifCheck(EGifPutExtensionBlock(gif, 3, loop), gif, "loop");
        GifCheck(EGifPutExtensionTrailer(gif), gif, "loop");
        std::vector<GifPixelType> row(w);
        for (size_t f = 0; f < frames.size(); ++f) {
            // Each frame gets its own control block with its delay in hundredths of a second. The
            // frames are left in place (no disposal) and have no transparent index.
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSE_DO_NOT;
            gcb.UserInputFlag = false;
            gcb.DelayTime = delaysCs[f];
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            GifCheck(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), gif, "delay");
            // Each frame covers the whole screen, is not interlaced, and uses the global map.
            GifCheck(EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr), gif, "frame");
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const Rgba o = OverBlack(frames[f].At(x, y));
                    row[x] = indexOf({o.r, o.g, o.b});
                }
                GifCheck(EGifPutLine(gif, row.data(), w), gif, "pixels");
            }
        }
    } catch (...) {
        GifFreeMapObject(map);
        // Closing the file also frees the giflib handle on the error path.
        EGifCloseFile(gif, &error);
        throw;
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK)
        throw std::runtime_error(std::string("GIF encoder: ") + GifErrorString(error));
    return out;
}

std::string EncodeBmp24(const Canvas& canvas) {
    const uint32_t w = canvas.Width(), h = canvas.Height();
    // Rows are padded to a multiple of 4 bytes; a width of 5 gives 15 bytes, rounded up to 16.
    const uint32_t stride = (w * 3 + 3) & ~3u;
    const uint32_t imageSize = stride * h;
    std::string out;
    out += "BM";
    // The file size is the 14-byte file header plus the 40-byte info header (54), plus the pixel
    // rows.
    PutLe32(out, 54 + imageSize);
    PutLe32(out, 0);
    PutLe32(out, 54);
    PutLe32(out, 40);
    PutLe32(out, w);
    // A positive height means the rows are stored bottom-up, which is why the loop below starts at
    // the last row.
    PutLe32(out, h);
    // One plane at 24 bits per pixel, stored as blue, green, red.
    PutLe16(out, 1);
    PutLe16(out, 24);
    PutLe32(out, 0);  // no compression
    PutLe32(out, imageSize);
    PutLe32(out, 2835);  // 72 dots per inch
    PutLe32(out, 2835);
    // Zero colours used and zero important: there is no palette.
    PutLe32(out, 0);
    PutLe32(out, 0);
    for (int y = static_cast<int>(h) - 1; y >= 0; --y) {
        for (uint32_t x = 0; x < w; ++x) {
            const Rgba p = OverBlack(canvas.At(static_cast<int>(x), y));
            out.push_back(static_cast<char>(p.b));
            out.push_back(static_cast<char>(p.g));
            out.push_back(static_cast<char>(p.r));
        }
        // Zero bytes fill each row out to the stride.
        out.append(stride - w * 3, '\0');
    }
    return out;
}

std::string EncodeEmptySwf(int widthPx, int heightPx, int framesPerSecond, int version) {
    // The frame rectangle in twips, as a bit-packed RECT of four signed fields.
    const int32_t values[4] = {0, widthPx * 20, 0, heightPx * 20};
    // Grows nbits until every value fits as a signed field. For a width of 100 pixels (2000
    // twips), 2000 >> 11 is 0, so nbits ends at 12.
    int nbits = 1;
    for (int32_t v : values)
        while ((v >> (nbits - 1)) != 0 && (v >> (nbits - 1)) != -1) ++nbits;
    std::vector<bool> bits;
    // The field width itself comes first as 5 bits, most significant first, followed by the four
    // values in nbits bits each.
    for (int i = 4; i >= 0; --i) bits.push_back((nbits >> i) & 1);
    for (int32_t v : values)
        for (int i = nbits - 1; i >= 0; --i) bits.push_back((static_cast<uint32_t>(v) >> i) & 1);
    std::string body;
    // Packs the bits most significant first and pads the last byte with zeros. With nbits 12 that
    // is 5 + 48 = 53 bits in 7 bytes.
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t byte = 0;
        for (size_t b = 0; b < 8; ++b) byte = static_cast<uint8_t>(byte << 1 | (i + b < bits.size() && bits[i + b]));
        body.push_back(static_cast<char>(byte));
    }
    body.push_back(0);  // frame rate, 8.8 fixed point: fraction, then whole part
    body.push_back(static_cast<char>(framesPerSecond));
    PutLe16(body, 1);       // frame count
    PutLe16(body, 1 << 6);  // ShowFrame, no data
    PutLe16(body, 0);       // End
    // The uncompressed signature and the version byte.
    std::string out = "FWS";
    out.push_back(static_cast<char>(version));
    // The length covers the whole file: 8 header bytes plus the body.
    PutLe32(out, static_cast<uint32_t>(8 + body.size()));
    return out + body;
}

}  // namespace art
