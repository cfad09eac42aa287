// Writes the small picture seeds of the fuzz corpora that the picture generator does not draw:
// progressive, grey and CMYK JPEG; paletted, grey, 16-bit and interlaced PNG; still, animated and
// interlaced GIF. Run once; the files are kept in fuzz/corpus/.
//
//   g++ -std=c++20 -O1 fuzz/tools/make_seeds.cpp -ljpeg -lpng -lgif -o /tmp/make_seeds && /tmp/make_seeds fuzz/corpus
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace {

std::string root;

// Writes the bytes to the file at the relative path under root. The subfolders jpeg, png and gif
// must already exist, because fopen does not create folders. An open failure throws runtime_error,
// which main does not catch.
void Save(const std::string& rel, const unsigned char* data, size_t size) {
    const std::string path = root + "/" + rel;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Encodes a w x h picture with comps samples per pixel in the given colour space, at quality 50,
// into a buffer that libjpeg allocates. in_color_space must be set before jpeg_set_defaults, which
// bases its choices on it. The Adobe marker flag is set after the defaults so that they do not
// overwrite it.
void Jpeg(const std::string& rel, int w, int h, J_COLOR_SPACE space, int comps, bool progressive, bool adobe) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // out and size hold the finished JPEG only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = comps;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 50, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    c.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * comps);
    // Each jpeg_write_scanlines call takes one row and advances next_scanline by one, so the fill
    // pattern changes with both column and row.
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w * comps; ++x) row[size_t(x)] = static_cast<unsigned char>((x * 37 + c.next_scanline * 11) & 0xFF);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Save(rel, out, size);
    // The buffer came from libjpeg through jpeg_mem_dest, so it is released with free once Save
    // has copied it to disk.
    std::free(out);
    jpeg_destroy_compress(&c);
}

void PngWrite(png_structp, png_bytep data, png_size_t n);
// The write callback is registered with a null io pointer, so it finds its buffer through this
// global, which Png sets before creating the write struct.
std::vector<unsigned char>* pngOut = nullptr;
void PngWrite(png_structp, png_bytep data, png_size_t n) { pngOut->insert(pngOut->end(), data, data + n); }
// Nothing is buffered outside out, so flushing has nothing to do.
void PngFlush(png_structp) {}

void Png(const std::string& rel, int w, int h, int colorType, int depth, bool interlace) {
    std::vector<unsigned char> out;
    pngOut = &out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(p, nullptr, PngWrite, PngFlush);
    png_set_IHDR(p, info, w, h, depth, colorType, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and the tRNS alpha for its first two entries are stored only for the palette
    // colour type.
    png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    png_byte alpha[2] = {0, 128};
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(p, info, palette, 4);
        png_set_tRNS(p, info, alpha, 2, nullptr);
    }
    png_write_info(p, info);
    int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : colorType == PNG_COLOR_TYPE_RGBA ? 4
                 : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    // Bytes per row, rounded up to whole bytes. For example, palette_trns.png at width 7 and depth
    // 2 gives (7*1*2+7)/8 = 2, and grey16.png at width 3 and depth 16 gives (48+7)/8 = 6.
    const size_t rowBytes = (size_t(w) * channels * depth + 7) / 8;
    std::vector<std::vector<unsigned char>> rows(static_cast<size_t>(h), std::vector<unsigned char>(rowBytes));
    for (int y = 0; y < h; ++y)
        for (size_t x = 0; x < rowBytes; ++x) rows[size_t(y)][x] = static_cast<unsigned char>((x * 29 + y * 7) & (colorType == PNG_COLOR_TYPE_PALETTE ? 0x1B : 0xFF));
    std::vector<png_bytep> ptrs;
    for (auto& r : rows) ptrs.push_back(r.data());
    png_write_image(p, ptrs.data());
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    Save(rel, out.data(), out.size());
}

// Same pattern as pngOut: Gif points this at its local buffer before EGifOpen. Returning n tells
// giflib that every byte was taken.
std::vector<unsigned char>* gifOut = nullptr;
int GifWrite(GifFileType*, const GifByteType* data, int n) {
    gifOut->insert(gifOut->end(), data, data + n);
    return n;
}

// frames of w x h in a 6 x 5 screen; with control blocks for delay, transparency and disposal.
void Gif(const std::string& rel, int frames, bool interlace, bool localMap) {
    std::vector<unsigned char> out;
    gifOut = &out;
    int err = 0;
    GifFileType* g = EGifOpen(nullptr, GifWrite, &err);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(g, true);
    // 6 x 5 screen with colour resolution 2, background index 0 and the four-colour global map.
    EGifPutScreenDesc(g, 6, 5, 2, 0, map);
    for (int f = 0; f < frames; ++f) {
        // Fields in order: disposal f % 4, no user input, delay 5*(f+1) hundredths of a second,
        // and transparent index 2 for frame 1 only. For example, frame 2 has disposal 2 and delay
        // 15.
        GraphicsControlBlock gcb{f % 4, false, 5 * (f + 1), f == 1 ? 2 : NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        const size_t len = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
        // Even frames are 4 x 3 and odd frames 3 x 4, placed at (f % 3, f % 2). Frame 2 at left 2
        // with width 4 ends exactly at the screen edge of 6.
        const int w = 4 - f % 2, h = 3 + f % 2;
        ColorMapObject* local = localMap ? GifMakeMapObject(4, colours) : nullptr;
        EGifPutImageDesc(g, f % 3, f % 2, w, h, interlace, local);
        std::vector<GifPixelType> line(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) line[size_t(x)] = static_cast<GifPixelType>((x + y + f) % 4);
            EGifPutLine(g, line.data(), w);
        }
        if (local) GifFreeMapObject(local);
    }
    // Closing writes the GIF trailer through GifWrite before out is saved.
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
    Save(rel, out.data(), out.size());
}

}  // namespace

// Takes exactly one argument, the corpus folder, and exits with 2 otherwise. The fourteen seeds
// are written in order, and the first write failure ends the run.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_FOLDER\n");
        return 2;
    }
    root = argv[1];
    Jpeg("jpeg/baseline_rgb.jpg", 9, 7, JCS_RGB, 3, false, false);
    Jpeg("jpeg/progressive_rgb.jpg", 17, 9, JCS_RGB, 3, true, false);
    Jpeg("jpeg/grey.jpg", 8, 8, JCS_GRAYSCALE, 1, false, false);
    Jpeg("jpeg/progressive_grey.jpg", 5, 11, JCS_GRAYSCALE, 1, true, false);
    Jpeg("jpeg/cmyk_adobe.jpg", 8, 6, JCS_CMYK, 4, false, true);
    Jpeg("jpeg/cmyk_plain.jpg", 6, 8, JCS_CMYK, 4, false, false);
    Png("png/rgb.png", 5, 4, PNG_COLOR_TYPE_RGB, 8, false);
    Png("png/rgba_interlaced.png", 9, 9, PNG_COLOR_TYPE_RGBA, 8, true);
    Png("png/palette_trns.png", 7, 3, PNG_COLOR_TYPE_PALETTE, 2, false);
    Png("png/grey16.png", 3, 5, PNG_COLOR_TYPE_GRAY, 16, false);
    Png("png/grey_alpha.png", 4, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true);
    Gif("gif/still.gif", 1, false, false);
    Gif("gif/animated.gif", 4, false, false);
    Gif("gif/interlaced_local_map.gif", 2, true, true);
    return 0;
}
