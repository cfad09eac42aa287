// The capture rectangle, the capture file "temp.bmp", its CRC-32 and the signature command.
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "recognizer/capture.h"
#include "recognizer_fixture.h"

namespace {

using namespace rectest;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Assembles four bytes low byte first, casting each through uint8_t so a char above 0x7F is not
// sign-extended into the high bits.
uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
// The same little-endian read for a 16-bit field.
uint16_t Le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

class CaptureTest : public RecognizerTest {};

TEST_F(CaptureTest, TheCaptureFileIsA32BitBmpOfTheRectangleBottomRowFirst) {
    // Every screen pixel names its place: blue = x, green = y, red fixed.
    vcl::SetSyntheticScreen(1024, 768, [](int x, int y) { return 0x5A0000u | uint32_t(y & 0xFF) << 8 | uint32_t(x & 0xFF); });
    ChooseCasino(1);
    form->sButton4->Click();
    form->Button14->Click();
    const std::string b = ReadFile(cwd.Path() / "temp.bmp");
    // 54 header bytes plus 80 × 20 pixels × 4 bytes (6400) give 6454.
    ASSERT_EQ(b.size(), 6454u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(Le32(b, 2), 6454u);
    EXPECT_EQ(Le32(b, 6), 0u);  // the two reserved words
    // Pixel data starts right after the 14-byte file header and the 40-byte info header: 14 + 40 =
    // 54.
    EXPECT_EQ(Le32(b, 10), 54u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), 80u);  // 80 wide, 20 high
    EXPECT_EQ(Le32(b, 22), 20u);
    // One plane at 32 bits per pixel; the positive height of 20 marks the rows as stored
    // bottom-up.
    EXPECT_EQ(Le16(b, 26), 1);
    EXPECT_EQ(Le16(b, 28), 32);
    // Compression 0 means uncompressed pixels, and the image size field holds the 6400 pixel
    // bytes.
    EXPECT_EQ(Le32(b, 30), 0u);
    EXPECT_EQ(Le32(b, 34), 6400u);
    // The two resolution fields and the two palette counts, offsets 38 to 53, are all zero.
    for (size_t at : {38u, 42u, 46u, 50u}) EXPECT_EQ(Le32(b, at), 0u);
    // The file's first row is the rectangle's bottom one; pixels are blue, green, red, 0.
    for (int row = 0; row < 20; ++row)
        for (int i = 0; i < 80; ++i) {
            const size_t at = 54 + size_t(row * 80 + i) * 4;
            // The file row is flipped against the screen: row 0 maps to y = kShownY + 19, and row
            // 19 maps to kShownY.
            const int x = kShownX + i, y = kShownY + 19 - row;
            ASSERT_EQ(uint8_t(b[at]), uint8_t(x & 0xFF)) << row << "," << i;
            ASSERT_EQ(uint8_t(b[at + 1]), uint8_t(y & 0xFF));
            ASSERT_EQ(uint8_t(b[at + 2]), 0x5A);
            ASSERT_EQ(uint8_t(b[at + 3]), 0);
        }
    // The signature box holds the CRC-32 of the whole file, bytes 0 to 6453, printed as a signed
    // 32-bit number.
    EXPECT_EQ(form->Edit[11]->Text(), std::to_string(int32_t(ZlibCrc(b))));
}

TEST_F(CaptureTest, TheRectangleFollowsTheWindowsOuterCornerAndTheOffsets) {
    struct Case {
        int left, top;        // the window
        int x, y;             // lines 37 and 38 of table 3
    };
    // The capture corner is the window corner plus the offsets. The first case gives 100 + 280, 50
    // + 380 = 380, 430; the fifth gives -30 + 10, -24 + 5 = -20, -19.
    const Case cases[] = {{100, 50, 280, 380}, {300, 10, 280, 380}, {500, 400, -120, -7}, {0, 0, 0, 0},
                          {-30, -24, 10, 5}, {1000, 760, 0, 0}};
    ChooseCasino(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " +" + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        form->SetLeft(c.left);
        form->SetTop(c.top);
        Table(3).SetLine(37, std::to_string(c.x));
        Table(3).SetLine(38, std::to_string(c.y));
        form->sButton4->Click();
        // Screen.Grab of the same rectangle is the reference each capture must match pixel for
        // pixel.
        EXPECT_TRUE(SamePixels(Captured(), vcl::Screen.Grab(c.left + c.x, c.top + c.y, 80, 20)));
    }
}

TEST_F(CaptureTest, TheFirstCaptureGivesThePictureABitmapThatLaterCapturesReuse) {
    // The picture of image 112 starts with no graphic until the first capture.
    EXPECT_TRUE(form->Img(112)->Picture().Empty());
    ChooseCasino(2);
    form->sButton4->Click();
    const auto first = form->Img(112)->Picture().Graphic();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, vcl::TGraphic::Kind::Bitmap);
    EXPECT_TRUE(SamePixels(Captured(), shown));
    const uint64_t generation = form->Img(112)->Picture().Generation();
    Show(NoisePicture(2));
    form->sButton4->Click();
    // The same graphic pointer shows the bitmap was drawn into again rather than replaced; the
    // larger generation shows that it was redrawn.
    EXPECT_EQ(form->Img(112)->Picture().Graphic(), first);
    EXPECT_TRUE(SamePixels(Captured(), shown));
    EXPECT_GT(form->Img(112)->Picture().Generation(), generation);  // redrawn
}

TEST_F(CaptureTest, BeforeACasinoIsChosenTheTestCommandCapturesAtTheWindowsCorner) {
    form->sButton4->Click();
    // With no casino chosen, no offsets apply, so the rectangle sits at the window's own corner
    // kLeft, kTop.
    EXPECT_TRUE(SamePixels(Captured(), vcl::Screen.Grab(kLeft, kTop, 80, 20)));
}

TEST_F(CaptureTest, CrcMatchesZlibOnRandomData) {
    std::mt19937 gen(42);
    for (size_t size : {1u, 2u, 3u, 255u, 256u, 6454u, 100001u}) {
        SCOPED_TRACE(size);
        std::string data(size, '\0');
        for (char& c : data) c = char(gen());
        const auto* p = reinterpret_cast<const uint8_t*>(data.data());
        // CrcUpdate keeps the running register, which starts all ones; only the caller inverts it
        // at the end, which is why ~crc matches zlib.
        uint32_t crc = 0xFFFFFFFFu;
        recognizer::CrcUpdate(p, uint32_t(size), crc);
        EXPECT_EQ(~crc, ZlibCrc(data));
        // Fed in two parts it is the same.
        uint32_t split = 0xFFFFFFFFu;
        const uint32_t half = uint32_t(size / 2);
        // For size 1, half is 0, so the first call is skipped and the whole byte goes through the
        // second.
        if (half) recognizer::CrcUpdate(p, half, split);
        recognizer::CrcUpdate(p + half, uint32_t(size) - half, split);
        // Both registers are compared before inversion, so state carried across two calls must
        // equal one pass.
        EXPECT_EQ(split, crc);
        WriteFile(cwd.Path() / "data.bin", data);
        // Starting the flag at 9 proves FileCrc32 writes it; 0 means the read succeeded.
        uint8_t flag = 9;
        EXPECT_EQ(recognizer::FileCrc32("data.bin", flag), ZlibCrc(data));
        EXPECT_EQ(flag, 0);
    }
}

TEST_F(CaptureTest, FileCrcOfEmptyUnreadableAndMissingFiles) {
    uint8_t flag = 9;
    WriteFile(cwd.Path() / "empty.bin", "");
    // An empty file gives 0, zlib's CRC of no bytes, with no error flagged.
    EXPECT_EQ(recognizer::FileCrc32("empty.bin", flag), 0u);
    EXPECT_EQ(flag, 0);
    // A file that opens but fails its read: the kernel's view of this process's memory gives
    // an I/O error at address 0.
    EXPECT_EQ(recognizer::FileCrc32("/proc/self/mem", flag), 0u);
    // A read failure returns 0 and sets the flag to 1 instead of throwing.
    EXPECT_EQ(flag, 1);
    // Failing to open, unlike failing to read, throws EFOpenError.
    EXPECT_THROW(recognizer::FileCrc32("missing.bmp", flag), vcl::EFOpenError);
    // A folder is no file to open.
    std::filesystem::create_directory(cwd.Path() / "folder");
    EXPECT_THROW(recognizer::FileCrc32("folder", flag), vcl::EFOpenError);
}

TEST_F(CaptureTest, SignaturesAreTheCrcAsSigned32BitDecimal) {
    struct Case {
        uint32_t crc;
        const char* text;
    };
    // The bits are reinterpreted as int32: 0xFFFFFFD6 is 2^32 − 42, so it reads -42.
    const Case cases[] = {{0xFFFFFFFFu, "-1"}, {0x80000000u, "-2147483648"}, {0x7FFFFFFFu, "2147483647"},
                          {0u, "0"}, {0x0000002Au, "42"}, {0xFFFFFFD6u, "-42"}};
    ChooseCasino(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Show(PictureWithCrc(c.crc));
        form->sButton4->Click();
        form->Button14->Click();
        EXPECT_EQ(form->Edit[11]->Text(), c.text);
    }
}

TEST_F(CaptureTest, TheSignatureCommandWritesNoFileWhileThePictureIsEmpty) {
    // An empty "temp.bmp" left from before is what it reads.
    WriteFile(cwd.Path() / "temp.bmp", "");
    form->Button14->Click();
    EXPECT_EQ(form->Edit[11]->Text(), "0");
    EXPECT_EQ(ReadFile(cwd.Path() / "temp.bmp"), "");
    // With no file at all the open error goes to the error box.
    std::filesystem::remove(cwd.Path() / "temp.bmp");
    // Presetting 17 lets the last check show that a failed command leaves the box untouched.
    form->Edit[11]->SetText("17");
    vcl::UserClick(form->Button14);
    ASSERT_EQ(dialogs.Errors().size(), 1u);
    EXPECT_NE(dialogs.Errors()[0].find("Cannot open file"), std::string::npos);
    EXPECT_NE(dialogs.Errors()[0].find("temp.bmp"), std::string::npos);
    EXPECT_EQ(form->Edit[11]->Text(), "17");
}

}  // namespace
