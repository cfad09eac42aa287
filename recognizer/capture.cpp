// Capture of the screen rectangle, the capture file "temp.bmp" and the signature command.
#include "recognizer/capture.h"

#include <algorithm>
#include <array>
#include <memory>

#include "tracker/form1.h"
#include "vcl/forms.h"

namespace recognizer {

using namespace vcl;

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Far off the screen every pixel is black anyway; this keeps the grab's own arithmetic
// (position + width) inside 32 bits.
int32_t ScreenCoordinate(int64_t v) {
    constexpr int64_t kLimit = int64_t(1) << 30;
    return static_cast<int32_t>(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

void GrabScreenArea(int32_t x, int32_t y, int32_t width, int32_t height, TGraphic& bitmap) {
    if (width <= 0 || height <= 0) return;
    bitmap.kind = TGraphic::Kind::Bitmap;
    bitmap.Frames.resize(1);
    bitmap.DelaysMs.clear();
    bitmap.Frames[0] = Screen.Grab(x, y, width, height);
}

void CrcUpdate(const uint8_t* bytes, uint32_t count, uint32_t& crc) {
    uint32_t c = crc;
    for (uint32_t i = 0; i < count; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
    crc = c;
}

uint32_t FileCrc32(const String& fileName, uint8_t& errorFlag) {
    errorFlag = 0;
    uint32_t crc = 0xFFFFFFFFu;
    std::string data;
    try {
        data = ReadWholeFile(fileName);
    } catch (const EReadError&) {
        errorFlag = 1;
        return ~crc;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    size_t left = data.size();
    while (left > 0) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(left, 0xFFFFFFFFu));
        CrcUpdate(p, n, crc);
        p += n;
        left -= n;
    }
    return ~crc;
}

String SignatureText(uint32_t crc) { return IntToStr(static_cast<int32_t>(crc)); }

void CaptureAt(tracker::TForm1& form, int32_t x, int32_t y) {
    TPicture& picture = form.Img(112)->Picture();
    std::shared_ptr<TGraphic> bitmap = picture.Graphic();
    if (!bitmap || bitmap->kind != TGraphic::Kind::Bitmap) bitmap = std::make_shared<TGraphic>();
    GrabScreenArea(ScreenCoordinate(int64_t(form.Left()) + x), ScreenCoordinate(int64_t(form.Top()) + y),
                   kCaptureWidth, kCaptureHeight, *bitmap);
    // Same bitmap, new pixels: tell the picture it changed.
    picture.SetBitmap(bitmap);
}

uint32_t CaptureFileCrc(tracker::TForm1& form) {
    const TPicture& picture = form.Img(112)->Picture();
    if (!picture.Empty()) {
        auto bitmap = picture.Graphic();
        // The capture file is rewritten at every signature: no need to wait for the disk.
        WriteFileAtomic("temp.bmp", EncodeBmp32(bitmap->Frames.at(0)), false);
    }
    uint8_t errorFlag = 0;
    return FileCrc32("temp.bmp", errorFlag);
}

}  // namespace recognizer

namespace tracker {

void TForm1::Button14Click(TObject*) { Edit[11]->SetText(recognizer::SignatureText(recognizer::CaptureFileCrc(*this))); }

}  // namespace tracker
