// Picture decoders (JPEG, PNG, GIF, BMP) and the 32-bit BMP writer.
#include "vcl/graphics.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <gif_lib.h>
#include <png.h>

namespace vcl {

namespace {

// A corrupt header must not make us allocate gigabytes.
constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t(64) << 20;
// More scans than any encoder writes; each scan of a progressive JPEG is a pass over the
// whole picture, so crafted files with thousands of tiny scans would take minutes.
constexpr int kMaxJpegScans = 500;
constexpr size_t kMaxGifFrames = 10000;

void CheckSize(const char* kind, int64_t w, int64_t h) {
    if (w <= 0 || h <= 0) throw EInvalidGraphic(String(kind) + " picture has no pixels");
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
        throw EInvalidGraphic(String(kind) + " picture is too large (" + std::to_string(w) + " x " +
                              std::to_string(h) + ")");
}

constexpr uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

std::shared_ptr<TGraphic> Single(TGraphic::Kind kind, TRaster raster) {
    auto g = std::make_shared<TGraphic>();
    g->kind = kind;
    g->Frames.push_back(std::move(raster));
    return g;
}

// --- JPEG -------------------------------------------------------------------------------------

struct JpegJob {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 32];
    const std::string* bytes;
    TRaster* out;
};

// The library hands us back only its structs; every one of them lives inside a JpegJob.
JpegJob* JobOf(j_common_ptr cinfo) {
    return static_cast<JpegJob*>(cinfo->client_data);
}

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
    JpegJob* job = JobOf(cinfo);
    std::snprintf(job->message, sizeof job->message, "JPEG error #%d", cinfo->err->msg_code);
    std::longjmp(job->jump, 1);
}

// Warnings are not printed. The memory source answers the end of the data with a warning
// and a made-up end marker, so a cut file would decode as grey; we refuse it instead.
void JpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) JpegFail(cinfo);
    ++cinfo->err->num_warnings;
}

void JpegSilent(j_common_ptr) {}

void JpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxJpegScans) {
        JpegJob* job = JobOf(cinfo);
        std::snprintf(job->message, sizeof job->message, "JPEG error: more than %d scans",
                      kMaxJpegScans);
        std::longjmp(job->jump, 1);
    }
}

// All library calls happen here. The library leaves by longjmp on errors, so this function
// keeps no locals with destructors; everything lives in `job`. Returns false with
// job->message set on failure.
bool RunJpeg(JpegJob* job) {
    j_decompress_ptr cinfo = &job->cinfo;
    if (setjmp(job->jump)) return false;
    jpeg_create_decompress(cinfo);
    cinfo->client_data = job;
    job->progress.progress_monitor = JpegProgress;
    cinfo->progress = &job->progress;
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(job->bytes->data()),
                 static_cast<unsigned long>(job->bytes->size()));
    jpeg_read_header(cinfo, TRUE);

    const int64_t w = cinfo->image_width, h = cinfo->image_height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) {
        std::snprintf(job->message, sizeof job->message, "JPEG picture is too large (%lld x %lld)",
                      static_cast<long long>(w), static_cast<long long>(h));
        return false;
    }
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    if (cmyk)
        cinfo->out_color_space = JCS_CMYK;
    else if (cinfo->jpeg_color_space != JCS_GRAYSCALE)
        cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);

    const unsigned width = cinfo->output_width, height = cinfo->output_height;
    const int comps = cinfo->output_components;
    // Adobe writes CMYK inverted (0 = full ink); that is what nearly every CMYK JPEG holds.
    const bool inverted = cinfo->saw_Adobe_marker;
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 width * comps, 1);
    job->out->Width = static_cast<int>(width);
    job->out->Height = static_cast<int>(height);
    job->out->Pixels.assign(size_t(width) * height, 0);
    while (cinfo->output_scanline < height) {
        const unsigned y = cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, row, 1) != 1) {
            std::snprintf(job->message, sizeof job->message, "JPEG error: no scanline");
            return false;
        }
        uint32_t* dst = job->out->Pixels.data() + size_t(y) * width;
        const JSAMPLE* s = row[0];
        for (unsigned x = 0; x < width; ++x, s += comps) {
            if (comps == 1) {
                dst[x] = Argb(255, s[0], s[0], s[0]);
            } else if (comps == 3) {
                dst[x] = Argb(255, s[0], s[1], s[2]);
            } else {
                unsigned c = s[0], m = s[1], ye = s[2], k = s[3];
                if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
                dst[x] = Argb(255, c * k / 255, m * k / 255, ye * k / 255);
            }
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

std::shared_ptr<TGraphic> DecodeJpeg(const std::string& bytes) {
    auto job = std::make_unique<JpegJob>();
    std::memset(&job->cinfo, 0, sizeof job->cinfo);
    job->cinfo.err = jpeg_std_error(&job->err);
    job->err.error_exit = JpegFail;
    job->err.emit_message = JpegMessage;
    job->err.output_message = JpegSilent;
    job->cinfo.client_data = job.get();
    job->message[0] = '\0';
    job->bytes = &bytes;
    TRaster raster;
    job->out = &raster;
    bool ok = false;
    try {
        ok = RunJpeg(job.get());
    } catch (...) {  // out of memory for the pixels
        jpeg_destroy_decompress(&job->cinfo);
        throw;
    }
    jpeg_destroy_decompress(&job->cinfo);
    if (!ok) throw EInvalidGraphic(job->message);
    return Single(TGraphic::Kind::Jpeg, std::move(raster));
}

// --- PNG --------------------------------------------------------------------------------------

namespace {

// The simplified reader stops once it has the pixels; a file cut after its image data would
// still decode. A complete file has every chunk whole, ending with IEND.
bool PngChunksComplete(const std::string& b) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() < 8 || std::memcmp(b.data(), sig, 8) != 0) return false;
    size_t pos = 8;
    while (b.size() - pos >= 12) {
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + pos);
        const uint64_t len = (uint64_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        if (len > b.size() - pos - 12) return false;
        if (std::memcmp(p + 4, "IEND", 4) == 0) return true;
        pos += 12 + static_cast<size_t>(len);
    }
    return false;
}

}  // namespace

std::shared_ptr<TGraphic> DecodePng(const std::string& bytes) {
    if (!PngChunksComplete(bytes)) throw EInvalidGraphic("PNG error: not a complete PNG file");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw EInvalidGraphic(String("PNG error: ") + image.message);
    // Frees the reader on every way out; a second free is harmless.
    struct Release {
        png_image* image;
        ~Release() { png_image_free(image); }
    } release{&image};
    CheckSize("PNG", image.width, image.height);
    image.format = PNG_FORMAT_BGRA;
    std::vector<png_byte> buf(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr))
        throw EInvalidGraphic(String("PNG error: ") + image.message);
    TRaster r;
    r.Width = static_cast<int>(image.width);
    r.Height = static_cast<int>(image.height);
    r.Pixels.resize(size_t(r.Width) * r.Height);
    const png_byte* s = buf.data();
    for (uint32_t& px : r.Pixels) {
        px = Argb(s[3], s[2], s[1], s[0]);
        s += 4;
    }
    return Single(TGraphic::Kind::Png, std::move(r));
}

// --- GIF --------------------------------------------------------------------------------------

namespace {

struct GifSource {
    const unsigned char* data;
    size_t left;
};

int GifRead(GifFileType* gif, GifByteType* buf, int want) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    const size_t n = std::min(src->left, want > 0 ? size_t(want) : size_t(0));
    std::memcpy(buf, src->data, n);
    src->data += n;
    src->left -= n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* g) const {
        int err = 0;
        DGifCloseFile(g, &err);
    }
};

[[noreturn]] void GifFail(int code) {
    const char* text = GifErrorString(code);
    throw EInvalidGraphic(String("GIF error: ") + (text ? text : "unknown error"));
}

}  // namespace

// Frames are the logical screen after each image is drawn. The screen starts transparent and
// "restore to background" clears to transparent, as browsers show it; the background colour
// index is not used.
std::shared_ptr<TGraphic> DecodeGif(const std::string& bytes) {
    GifSource src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, GifRead, &err));
    if (!gif) GifFail(err);
    const int64_t W = gif->SWidth, H = gif->SHeight;
    CheckSize("GIF", W, H);

    auto result = std::make_shared<TGraphic>();
    result->kind = TGraphic::Kind::Gif;
    std::vector<uint32_t> canvas(size_t(W * H), 0);
    std::vector<GifPixelType> line;
    int64_t framePixels = 0, imagePixels = 0;
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};

    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) GifFail(gif->Error);
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) GifFail(gif->Error);
            // A malformed control block is ignored like any unknown extension.
            if (code == GRAPHICS_EXT_FUNC_CODE && block &&
                DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_ERROR)
                gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) GifFail(gif->Error);
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;  // the library rejects unknown records

        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) GifFail(gif->Error);
        if (result->Frames.size() >= kMaxGifFrames)
            throw EInvalidGraphic("GIF picture has too many frames");
        framePixels += W * H;
        if (framePixels > kMaxPixels) throw EInvalidGraphic("GIF picture is too large");
        const GifImageDesc& d = gif->Image;
        const int64_t iw = d.Width, ih = d.Height;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;

        std::vector<uint32_t> previous;
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) previous = canvas;

        if (iw == 0 || ih == 0) {
            // Nothing to draw, but its (empty) image data must still be read past.
            int codeSize = 0;
            GifByteType* block = nullptr;
            if (DGifGetCode(gif.get(), &codeSize, &block) == GIF_ERROR) GifFail(gif->Error);
            while (block)
                if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR) GifFail(gif->Error);
        } else {
            if (iw > kMaxSide || ih > kMaxSide) throw EInvalidGraphic("GIF picture is too large");
            imagePixels += iw * ih;
            if (imagePixels > kMaxPixels) throw EInvalidGraphic("GIF picture is too large");
            if (!map) throw EInvalidGraphic("GIF picture has no colour map");
            line.resize(size_t(iw));
            // Interlaced images send rows 0, 8, 16..., then 4, 12..., then 2, 6..., then 1, 3...
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            const int passes = d.Interlace ? 4 : 1;
            for (int pass = 0; pass < passes; ++pass) {
                const int64_t first = d.Interlace ? start[pass] : 0,
                              inc = d.Interlace ? step[pass] : 1;
                for (int64_t r = first; r < ih; r += inc) {
                    if (DGifGetLine(gif.get(), line.data(), static_cast<int>(iw)) == GIF_ERROR)
                        GifFail(gif->Error);
                    const int64_t y = d.Top + r;
                    if (y >= H) continue;
                    uint32_t* dst = canvas.data() + y * W;
                    for (int64_t c = 0; c < iw && d.Left + c < W; ++c) {
                        const int idx = line[size_t(c)];
                        if (idx == gcb.TransparentColor || idx >= map->ColorCount) continue;
                        const GifColorType& col = map->Colors[idx];
                        dst[d.Left + c] = Argb(255, col.Red, col.Green, col.Blue);
                    }
                }
            }
        }

        TRaster frame;
        frame.Width = static_cast<int>(W);
        frame.Height = static_cast<int>(H);
        frame.Pixels = canvas;
        result->Frames.push_back(std::move(frame));
        result->DelaysMs.push_back(gcb.DelayTime * 10);

        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int64_t y = d.Top; y < std::min<int64_t>(H, d.Top + ih); ++y)
                for (int64_t x = d.Left; x < std::min<int64_t>(W, d.Left + iw); ++x)
                    canvas[size_t(y * W + x)] = 0;
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = std::move(previous);
        }
        // A control block applies to the one image that follows it.
        gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
    if (result->Frames.empty()) throw EInvalidGraphic("GIF picture has no image");
    return result;
}

// --- BMP --------------------------------------------------------------------------------------

namespace {

uint32_t U32(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
unsigned U16(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}

void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

[[noreturn]] void BmpFail() {
    throw EInvalidGraphic("Bitmap image is not valid");
}

}  // namespace

// Uncompressed 24- and 32-bit bitmaps with an information header of 40 bytes or more.
// The fourth byte of a 32-bit pixel is unused in such files, so pixels read opaque.
std::shared_ptr<TGraphic> DecodeBmp(const std::string& bytes) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') BmpFail();
    const uint32_t offset = U32(bytes, 10), infoSize = U32(bytes, 14);
    if (infoSize < 40 || infoSize > bytes.size() - 14) BmpFail();
    const int64_t w = static_cast<int32_t>(U32(bytes, 18));
    const int64_t rawH = static_cast<int32_t>(U32(bytes, 22));
    const unsigned planes = U16(bytes, 26), bpp = U16(bytes, 28);
    const uint32_t compression = U32(bytes, 30);
    if (planes != 1 || (bpp != 24 && bpp != 32) || compression != 0) BmpFail();
    const bool topDown = rawH < 0;
    const int64_t h = topDown ? -rawH : rawH;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) BmpFail();
    const int64_t bytesPerPixel = bpp / 8;
    const int64_t stride = (w * bytesPerPixel + 3) & ~int64_t(3);
    if (offset < 14 + uint64_t(infoSize) || uint64_t(offset) + uint64_t(stride * h) > bytes.size())
        BmpFail();

    TRaster r;
    r.Width = static_cast<int>(w);
    r.Height = static_cast<int>(h);
    r.Pixels.resize(size_t(w * h));
    const auto* base = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    for (int64_t row = 0; row < h; ++row) {
        const unsigned char* s = base + row * stride;
        const int64_t y = topDown ? row : h - 1 - row;
        uint32_t* dst = r.Pixels.data() + y * w;
        for (int64_t x = 0; x < w; ++x, s += bytesPerPixel) dst[x] = Argb(255, s[2], s[1], s[0]);
    }
    return Single(TGraphic::Kind::Bitmap, std::move(r));
}

std::string EncodeBmp32(const TRaster& raster) {
    const int64_t w = raster.Width, h = raster.Height;
    if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels ||
        raster.Pixels.size() != size_t(w * h))
        throw EInvalidGraphic("Bitmap image is not valid");
    const uint32_t imageSize = static_cast<uint32_t>(w * h * 4);
    std::string out;
    out.reserve(54 + imageSize);
    out += "BM";
    Put32(out, 54 + imageSize);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));  // positive: rows bottom-up
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);  // no compression
    Put32(out, imageSize);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // The fourth byte is always 0: a bitmap compatible with a 32-bit screen has no alpha, and
    // its conversion delivers 0 there, whatever the raster's top byte says. Signatures (CRCs of
    // these files) depend on it.
    for (int64_t y = h - 1; y >= 0; --y) {
        const uint32_t* row = raster.Pixels.data() + y * w;
        for (int64_t x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            out += static_cast<char>(p & 0xFF);
            out += static_cast<char>((p >> 8) & 0xFF);
            out += static_cast<char>((p >> 16) & 0xFF);
            out += '\0';
        }
    }
    return out;
}

}  // namespace vcl
