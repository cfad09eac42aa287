// A main window with its number dialog over a synthetic screen that shows one picture of
// 80 x 20 pixels where the shipped tables' offsets point.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "recognizer/form2.h"
#include "support/form_fixture.h"
#include "tracker/form1.h"
#include "vcl/forms.h"

namespace rectest {

using vcl::TRaster;

// zlib's CRC-32 of some bytes.
inline uint32_t ZlibCrc(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The signature a capture of this picture must give, taken with zlib.
inline std::string SignatureOf(const TRaster& picture) {
    return std::to_string(static_cast<int32_t>(ZlibCrc(vcl::EncodeBmp32(picture))));
}

// A picture of noise from a seed: different seeds give different captures.
inline TRaster NoisePicture(uint32_t seed) {
    TRaster r{80, 20, std::vector<uint32_t>(1600)};
    std::mt19937 gen(seed);
    for (auto& p : r.Pixels) p = 0xFF000000u | (gen() & 0xFFFFFFu);
    return r;
}

// Changes low colour bits of the first pixels of the picture's top row so that its BMP file
// has the wanted CRC. The CRC of equally long data is affine in its bits, so one solves a
// linear system over GF(2).
inline bool ForgeCrc(TRaster& picture, uint32_t wanted) {
    constexpr int kBits = 96;  // 24 colour bits of 4 pixels
    auto flip = [&](int bit) { picture.Pixels[size_t(bit / 24)] ^= 1u << (bit % 24); };
    const uint32_t base = ZlibCrc(vcl::EncodeBmp32(picture));
    std::array<uint32_t, 32> basis{};
    std::array<std::bitset<kBits>, 32> combo{};
    for (int bit = 0; bit < kBits; ++bit) {
        flip(bit);
        uint32_t v = ZlibCrc(vcl::EncodeBmp32(picture)) ^ base;
        flip(bit);
        std::bitset<kBits> c;
        c.set(size_t(bit));
        for (int k = 31; k >= 0 && v; --k) {
            if (!(v >> k & 1u)) continue;
            if (!basis[size_t(k)]) {
                basis[size_t(k)] = v;
                combo[size_t(k)] = c;
                v = 0;
            } else {
                v ^= basis[size_t(k)];
                c ^= combo[size_t(k)];
            }
        }
    }
    uint32_t t = wanted ^ base;
    std::bitset<kBits> use;
    for (int k = 31; k >= 0; --k)
        if (t >> k & 1u) {
            if (!basis[size_t(k)]) return false;
            t ^= basis[size_t(k)];
            use ^= combo[size_t(k)];
        }
    for (int bit = 0; bit < kBits; ++bit)
        if (use[size_t(bit)]) flip(bit);
    return ZlibCrc(vcl::EncodeBmp32(picture)) == wanted;
}

// A picture whose capture has the wanted CRC.
inline TRaster PictureWithCrc(uint32_t wanted, uint32_t seed = 7) {
    TRaster r = NoisePicture(seed);
    EXPECT_TRUE(ForgeCrc(r, wanted));
    return r;
}

class RecognizerTest : public testsupport::FormTest {
protected:
    static constexpr int kLeft = 100, kTop = 50;         // the window's outer corner
    static constexpr int kShownX = kLeft + 280, kShownY = kTop + 380;  // the tables' offsets

    void SetUp() override {
        FormTest::SetUp();
        Attach();
        Show(NoisePicture(1));
    }
    // A new window (reading the files as they are now) with a new number dialog.
    void Recreate() {
        delete dialog;
        dialog = nullptr;
        Create();
        Attach();
    }
    // Runs after each creation of the window.
    virtual void Created() {}
    void TearDown() override {
        vcl::SetModalHook(nullptr);
        vcl::ClearSyntheticScreen();
        delete dialog;
        FormTest::TearDown();
    }

    // The screen's background: every pixel tells its place.
    static uint32_t Background(int x, int y) { return uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u; }
    // Shows the picture at (x, y) of a 1024 x 768 screen.
    void Show(const TRaster& picture, int x = kShownX, int y = kShownY) {
        shown = picture;
        vcl::SetSyntheticScreen(1024, 768, [p = picture, x, y](int sx, int sy) {
            const int i = sx - x, j = sy - y;
            if (i >= 0 && j >= 0 && i < p.Width && j < p.Height) return p.Pixels[size_t(j * p.Width + i)];
            return Background(sx, sy);
        });
    }

    vcl::TStrings& Table(int t) { return form->CasinoMemo[size_t(t)]->Lines(); }
    void ChooseCasino(int item) { form->sComboBox1->UserSelect(item); }
    void OpenRecognizerPage() { vcl::UserMouseDown(form->Img(110)); }

    // The number dialog's action for the next teachings.
    void AnswerWithCell(const std::string& number) {
        vcl::SetModalHook([this, number](vcl::TForm*) { vcl::UserClick(dialog->Cell(number)); });
    }
    void AnswerByClosing() {
        vcl::SetModalHook([](vcl::TForm* f) { f->Close(); });
    }

    // Buttons of the page.
    void Recognize() { vcl::UserClick(form->sSpeedButton[1]); }
    void Confirm() { vcl::UserClick(form->sSpeedButton[7]); }
    void Teach() { vcl::UserClick(form->sButton6); }
    const std::string& Ok() const { return form->sSpeedButton[7]->Caption(); }

    // The pixels the capture picture holds, or an empty raster.
    TRaster Captured() const {
        auto g = form->Img(112)->Picture().Graphic();
        return g && !g->Frames.empty() ? g->Frames[0] : TRaster{};
    }

    recognizer::TForm2* dialog = nullptr;
    TRaster shown;

private:
    void Attach() {
        dialog = new recognizer::TForm2(vcl::Application, form.get());
        form->NumberDialog = dialog;
        form->SetLeft(kLeft);
        form->SetTop(kTop);
        Created();
    }
};

inline bool SamePixels(const TRaster& a, const TRaster& b) {
    if (a.Width != b.Width || a.Height != b.Height || a.Pixels.size() != b.Pixels.size()) return false;
    for (size_t i = 0; i < a.Pixels.size(); ++i)
        if ((a.Pixels[i] & 0xFFFFFFu) != (b.Pixels[i] & 0xFFFFFFu)) return false;
    return true;
}

}  // namespace rectest
