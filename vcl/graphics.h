// Colours, fonts and pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcl/classes.h"

namespace vcl {

// 0x00BBGGRR, as the programs write colours. A value whose high byte is 0xFF names one of the
// system's colours instead: a control keeps those until it is given a colour of its own, and the
// skin draws them in its own colours.
using TColor = int32_t;
inline constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF,
                        clGreen = 0x008000, clYellow = 0x00FFFF;
inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clWindow = clSystemColor | 5, clWindowText = clSystemColor | 8,
                        clBtnFace = clSystemColor | 15;
constexpr bool IsSystemColor(TColor c) { return (c & clSystemColor) == clSystemColor; }
// The colour itself: a system colour as an unskinned system shows it.
TColor ColorToRGB(TColor c);

inline constexpr unsigned fsBold = 1, fsItalic = 2, fsUnderline = 4;
using TFontStyles = unsigned;

struct TFont {
    String Name = "MS Sans Serif";
    int Height = -11;  // negative: character height in pixels
    TColor Color = clWindowText;
    TFontStyles Style = 0;
    bool operator==(const TFont&) const = default;
};

// A decoded raster image: 0xAARRGGBB pixels, rows top-down.
struct TRaster {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
};

// One decoded picture file. GIF pictures have several frames; the others have one.
struct TGraphic {
    enum class Kind { Bitmap, Jpeg, Png, Gif };
    Kind kind = Kind::Bitmap;
    std::vector<TRaster> Frames;
    std::vector<int> DelaysMs;  // per frame (GIF only)
    int Width() const { return Frames.empty() ? 0 : Frames[0].Width; }
    int Height() const { return Frames.empty() ? 0 : Frames[0].Height; }
};

// Decoders: each raises EInvalidGraphic for data that is not a complete picture of its kind,
// never crashes or hangs on corrupt or truncated input.
std::shared_ptr<TGraphic> DecodeJpeg(const std::string& bytes);
std::shared_ptr<TGraphic> DecodePng(const std::string& bytes);
std::shared_ptr<TGraphic> DecodeGif(const std::string& bytes);
std::shared_ptr<TGraphic> DecodeBmp(const std::string& bytes);
// A Windows BMP file of 32 bits per pixel: 14 + 40 header bytes, rows bottom-up,
// each pixel blue, green, red and the fourth byte.
std::string EncodeBmp32(const TRaster& raster);
// Decodes by the name's extension (.jpg/.jpeg, .png, .bmp, .gif); another raises EInvalidGraphic.
std::shared_ptr<TGraphic> DecodePicture(const String& name, const std::string& bytes);

// Pictures compiled into the programs ("stored with the window"), found by name.
using ResourceProvider = std::function<std::optional<std::string>(const String& name)>;
void SetResourceProvider(ResourceProvider provider);
std::optional<std::string> LoadResource(const String& name);

// The picture a picture control shows. A picture loaded from a file remembers the file's
// name; a stored picture remembers its resource name and is decoded only when drawn.
class TPicture {
public:
    // Loads by the name's extension (.jpg/.jpeg, .png, .bmp, .gif). Missing file:
    // EFOpenError; not a picture: EInvalidGraphic. Unchanged files are decoded once
    // (keyed by path, size and modification time) but always checked on disk.
    void LoadFromFile(const String& winPath);
    void SetStored(const String& resourceName);
    void SetBitmap(std::shared_ptr<TGraphic> bitmap);
    void Clear();

    const String& FileName() const { return fileName_; }
    const String& StoredName() const { return storedName_; }
    bool Empty() const { return !graphic_ && storedName_.empty(); }
    // The decoded picture (decodes a stored picture on first use); nullptr when empty.
    std::shared_ptr<TGraphic> Graphic() const;
    // Increases on every change, so a backend knows when to redraw.
    uint64_t Generation() const { return generation_; }

    std::function<void()> OnChange;

private:
    void Changed();
    String fileName_;
    String storedName_;
    mutable std::shared_ptr<TGraphic> graphic_;
    uint64_t generation_ = 0;
};

// Drops the decoded-file cache (tests that rewrite files in place with equal size and time).
void ClearPictureCache();

// While one dispatched event runs, a picture file already checked and not touched since (as
// the file system reports it) is not checked on disk again; outside events every load checks.
class PictureEventScope {
public:
    PictureEventScope();
    ~PictureEventScope();
    PictureEventScope(const PictureEventScope&) = delete;
    PictureEventScope& operator=(const PictureEventScope&) = delete;
};

}  // namespace vcl
