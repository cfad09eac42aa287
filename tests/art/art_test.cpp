// The generated pictures: every installed picture with its size, the two looks of every
// cell, the colours players read, the stored pictures and the banners.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "art/stored.h"
#include "vcl/graphics.h"

namespace {

namespace fs = std::filesystem;

// Root of the generated art; pics holds the installed pictures that most tests below read.
const fs::path kArt = fs::path(BRINDLEMOOR_BINARY_DIR) / "art";
const fs::path kPics = kArt / "pics";

// A missing file gives an empty string instead of an error; LoadPic turns that into nullptr.
std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The decoder is chosen by the name's extension alone; any other extension gives nullptr, which
// callers assert against.
std::shared_ptr<vcl::TGraphic> Decode(const std::string& name, const std::string& bytes) {
    if (EndsWith(name, ".jpg")) return vcl::DecodeJpeg(bytes);
    if (EndsWith(name, ".png")) return vcl::DecodePng(bytes);
    if (EndsWith(name, ".gif")) return vcl::DecodeGif(bytes);
    if (EndsWith(name, ".bmp")) return vcl::DecodeBmp(bytes);
    return nullptr;
}

std::string Two(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

struct Size {
    int w, h;
    // The defaulted comparison lets EXPECT_EQ compare width and height at once.
    bool operator==(const Size&) const = default;
};

// Sizes of the installed pictures, as the window places them.
std::map<std::string, Size> ExpectedPicsSizes() {
    std::map<std::string, Size> m;
    // Each numbered cell has a u and a d look of the same size.
    auto pair = [&](int nn, int w, int h) {
        m[Two(nn) + "u.jpg"] = {w, h};
        m[Two(nn) + "d.jpg"] = {w, h};
    };
    m["settings.jpg"] = m["statistics.jpg"] = {800, 631};
    for (int k = 1; k <= 12; ++k) m["lang_" + Two(k) + ".jpg"] = {14, 11};
    const int menu[5] = {207, 158, 185, 135, 99};
    // Selected items 1..5 and normal items 6..10 share widths pairwise: menu03_02 and menu03_07
    // are both 158 by 30.
    for (int k = 0; k < 5; ++k) {
        m["menu03_" + Two(k + 1) + ".jpg"] = {menu[k], 30};
        m["menu03_" + Two(k + 6) + ".jpg"] = {menu[k], 30};
    }
    m["menu2_01.jpg"] = m["menu2_02.jpg"] = {126, 30};
    // Highlight and statistics tables.
    pair(9, 36, 67);
    pair(37, 36, 66);
    // Three runs of twelve: pictures 38..49, 24..35 and 10..21. Then 50, 36 and 22 close the runs.
    for (int i = 0; i < 12; ++i) pair(38 + i, 33, 44), pair(24 + i, 33, 44), pair(10 + i, 33, 44);
    for (int nn : {50, 36, 22}) pair(nn, 33, 44);
    pair(52, 135, 33), pair(53, 132, 33), pair(54, 132, 33);
    pair(58, 69, 33);
    for (int nn = 59; nn <= 63; ++nn) pair(nn, 66, 33);
    // Input table.
    pair(66, 36, 67);
    pair(93, 36, 65);
    // k == 5 narrows one cell of each input row to 32. k == 6 widens 87 and 106 to 34, and k == 1
    // widens 101 to 37. Using the row starts of NumberCellsCarryTheirNumbersColour, these are
    // numbers 16, 17 and 18 (32), 20 and 19 (34), and 4 (37). These are the same widths as in the
    // number dialog.
    for (int k = 0; k < 12; ++k) {
        const int w = k == 5 ? 32 : 33;
        pair(67 + k, w, 43);
        pair(81 + k, k == 6 ? 34 : w, 43);
        pair(100 + k, k == 6 ? 34 : k == 1 ? 37 : w, 46);
    }
    pair(95, 42, 51), pair(96, 38, 51), pair(97, 31, 51), pair(98, 33, 51);
    for (const char* a : {"up2", "down2", "left2", "right2"}) {
        m[std::string(a) + ".png"] = {25, 25};
        m[std::string(a) + "down.png"] = {25, 25};
    }
    for (const char* a : {"undo2", "redo2"}) {
        m[std::string(a) + ".png"] = {33, 25};
        m[std::string(a) + "down.png"] = {33, 25};
    }
    m["66brindle.jpg"] = {36, 67};
    return m;
}

// The pictures of the install list's "pics" group (movies apart).
std::vector<std::string> InstallListPictures() {
    std::vector<std::string> v = {"settings.jpg", "statistics.jpg"};
    for (int k = 1; k <= 12; ++k) v.push_back("lang_" + Two(k) + ".jpg");
    for (int k = 1; k <= 10; ++k) v.push_back("menu03_" + Two(k) + ".jpg");
    v.push_back("menu2_01.jpg");
    v.push_back("menu2_02.jpg");
    // Inclusive ranges, each number giving a u and a d picture; 23, 51, 55..57, 64, 65, 79, 80, 94
    // and 99 are not in the list.
    const std::pair<int, int> ranges[] = {{9, 22},  {24, 50}, {52, 54},  {58, 63},
                                          {66, 78}, {81, 93}, {95, 98}, {100, 111}};
    for (auto [lo, hi] : ranges)
        for (int n = lo; n <= hi; ++n) v.push_back(Two(n) + "u.jpg"), v.push_back(Two(n) + "d.jpg");
    for (const char* a : {"redo2", "undo2", "left2", "right2", "up2", "down2"}) {
        v.push_back(std::string(a) + ".png");
        v.push_back(std::string(a) + "down.png");
    }
    v.push_back("66brindle.jpg");
    return v;
}

struct Rgb {
    double r, g, b;
};

// Row-major index. As read in this file, bits 24..31 are alpha, followed by red, green and blue.
uint32_t Pixel(const vcl::TRaster& r, int x, int y) { return r.Pixels[size_t(y) * r.Width + x]; }

// Average colour of a rectangle.
Rgb Average(const vcl::TRaster& r, int x0, int y0, int x1, int y1) {
    // Upper bounds are exclusive: Average(r, 8, 6, 25, 11) covers 17 by 5 = 85 pixels.
    Rgb sum{0, 0, 0};
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = Pixel(r, x, y);
            sum.r += (p >> 16) & 0xFF, sum.g += (p >> 8) & 0xFF, sum.b += p & 0xFF;
            ++n;
        }
    return {sum.r / n, sum.g / n, sum.b / n};
}

// Weighted brightness: white (255, 255, 255) gives 255, and pure green (0, 255, 0) gives about
// 149.7.
double Luma(Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// Share of pixels whose colour differs by more than 32 in some channel.
double ChangedShare(const vcl::TRaster& a, const vcl::TRaster& b) {
    // Both rasters are read index by index, so the callers first check that the sizes are equal. A
    // pixel counts once even if several channels differ. Example: (100, 100, 100) against (100,
    // 140, 100) differs by 40 in green and counts, while a difference of 30 does not.
    int changed = 0;
    for (size_t i = 0; i < a.Pixels.size(); ++i) {
        const uint32_t p = a.Pixels[i], q = b.Pixels[i];
        for (int shift : {0, 8, 16})
            if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 32) {
                ++changed;
                break;
            }
    }
    return double(changed) / a.Pixels.size();
}

std::shared_ptr<vcl::TGraphic> LoadPic(const std::string& name) {
    const std::string bytes = ReadFile(kPics / name);
    // An absent file becomes nullptr, so the tests can assert with the picture's name in the
    // message.
    if (bytes.empty()) return nullptr;
    return Decode(name, bytes);
}

// --- installed pictures -------------------------------------------------------------------

TEST(InstalledPictures, EveryPictureOfTheListExistsWithItsSize) {
    const auto expected = ExpectedPicsSizes();
    const auto list = InstallListPictures();
    // The list holds 26 named pictures, 184 numbered cell looks, 12 arrow pictures and
    // 66brindle.jpg, 223 in all, which this expression equals.
    ASSERT_EQ(list.size(), 242u - 12 - 7);
    for (const std::string& name : list) {
        // Every listed name needs an expected size; a name without one fails here, before any
        // decoding.
        ASSERT_TRUE(expected.count(name)) << name;
        const auto g = LoadPic(name);
        ASSERT_TRUE(g) << name << " is missing";
        EXPECT_EQ((Size{g->Width(), g->Height()}), expected.at(name)) << name;
    }
}

TEST(InstalledPictures, FileKindsMatchTheirNames) {
    for (const std::string& name : InstallListPictures()) {
        const std::string bytes = ReadFile(kPics / name);
        ASSERT_GE(bytes.size(), 8u) << name;
        // Names ending in .jpg must start with the JPEG start-of-image marker; every other name
        // must start with the eight-byte PNG signature.
        if (EndsWith(name, ".jpg")) {
            EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF") << name;
        } else {
            EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1A\n") << name;
        }
    }
}

TEST(InstalledPictures, ArrowPicturesHaveTransparentCornersAndOpaqueMiddles) {
    for (const char* a : {"up2", "up2down", "down2", "down2down", "left2", "left2down", "right2",
                          "right2down", "undo2", "undo2down", "redo2", "redo2down"}) {
        const auto g = LoadPic(std::string(a) + ".png");
        ASSERT_TRUE(g) << a;
        const auto& r = g->Frames[0];
        // Alpha 0 at the top-left and bottom-right corners, and alpha 255 three rows down the
        // middle column.
        EXPECT_EQ(Pixel(r, 0, 0) >> 24, 0u) << a;
        EXPECT_EQ(Pixel(r, r.Width - 1, r.Height - 1) >> 24, 0u) << a;
        EXPECT_EQ(Pixel(r, r.Width / 2, 3) >> 24, 255u) << a;
    }
}

TEST(CellLooks, LitAndPressedLooksDifferClearlyFromNormalOnes) {
    for (const std::string& name : InstallListPictures()) {
        if (!EndsWith(name, "u.jpg")) continue;
        // Swaps the "u.jpg" tail for "d.jpg", so 09u.jpg is paired with 09d.jpg.
        const std::string lit = name.substr(0, name.size() - 5) + "d.jpg";
        const auto u = LoadPic(name), d = LoadPic(lit);
        ASSERT_TRUE(u && d) << name;
        ASSERT_EQ(u->Width(), d->Width());
        ASSERT_EQ(u->Height(), d->Height());
        // More than a quarter of the pixels must move by over 32 in some channel.
        EXPECT_GT(ChangedShare(u->Frames[0], d->Frames[0]), 0.25) << name << " vs " << lit;
    }
}

// The colour players read off a cell: red, black or green, checked between the cell's top
// edge and its lettering, against the table's red numbers.
enum class Hue { Red, Black, Green };

Hue HueOf(Rgb c) {
    // Checked in this order. Example: (200, 40, 40) is red, (40, 120, 50) green and (30, 30, 30)
    // black. (128, 128, 128) is none of them and gives Hue(-1), which equals no expected hue, so
    // such a check fails.
    if (c.r > 120 && c.r > 2 * c.g && c.r > 2 * c.b) return Hue::Red;
    if (c.g > 90 && c.g > 1.4 * c.r && c.g > 1.2 * c.b) return Hue::Green;
    if (std::max({c.r, c.g, c.b}) < 70) return Hue::Black;
    return Hue(-1);
}

// A 17 by 5 patch at x 8..24 and y 6..10.
Rgb AboveTheNumber(const vcl::TRaster& r) { return Average(r, 8, 6, 25, 11); }

bool IsRed(int n) {
    static const std::set<int> red = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
    return red.count(n) > 0;
}

TEST(CellLooks, NumberCellsCarryTheirNumbersColour) {
    struct Case {
        int firstPicture, firstNumber;
    };
    // Each row of twelve cells: picture number of its first cell, its number, numbers step 3.
    const Case rows[] = {{38, 1}, {24, 2}, {10, 3}, {100, 1}, {81, 2}, {67, 3}};
    for (const Case& row : rows) {
        for (int i = 0; i < 12; ++i) {
            // Example: row {10, 3} with i = 0 checks picture 10 against number 3, red. Row {38, 1}
            // with i = 3 checks picture 41 against number 10, black.
            const int nn = row.firstPicture + i, n = row.firstNumber + 3 * i;
            const auto g = LoadPic(Two(nn) + "u.jpg");
            ASSERT_TRUE(g) << nn;
            const auto& r = g->Frames[0];
            EXPECT_EQ(HueOf(AboveTheNumber(r)), IsRed(n) ? Hue::Red : Hue::Black)
                << "picture " << nn << ", number " << n;
        }
    }
    // The four zero pictures have neither red nor black, so a green patch at x 20..29 and y 8..15
    // is checked instead.
    for (int nn : {9, 37, 66, 93}) {
        const auto g = LoadPic(Two(nn) + "u.jpg");
        ASSERT_TRUE(g) << nn;
        const auto& r = g->Frames[0];
        EXPECT_EQ(HueOf(Average(r, 20, 8, 30, 16)), Hue::Green) << "zero cell " << nn;
    }
}

TEST(CellLooks, ColourBetsShowARedAndABlackDiamond) {
    const auto red = LoadPic("60u.jpg"), black = LoadPic("61u.jpg");
    ASSERT_TRUE(red && black);
    // An 8 by 6 patch around the middle of the picture.
    auto centre = [](const vcl::TRaster& r) {
        return Average(r, r.Width / 2 - 4, r.Height / 2 - 3, r.Width / 2 + 4, r.Height / 2 + 3);
    };
    EXPECT_EQ(HueOf(centre(red->Frames[0])), Hue::Red);
    EXPECT_EQ(HueOf(centre(black->Frames[0])), Hue::Black);
}

TEST(Flags, SelectedFlagsAreBrighterThanNormalOnes) {
    for (int k = 1; k <= 6; ++k) {
        const auto sel = LoadPic("lang_" + Two(k) + ".jpg"), norm = LoadPic("lang_" + Two(k + 6) + ".jpg");
        ASSERT_TRUE(sel && norm) << k;
        const auto& s = sel->Frames[0];
        const auto& n = norm->Frames[0];
        // Selected flag k must beat normal flag k + 6 by more than 15 in average luma over the
        // whole 14 by 11 picture.
        EXPECT_GT(Luma(Average(s, 0, 0, 14, 11)), Luma(Average(n, 0, 0, 14, 11)) + 15) << k;
        // The light frame of a selected flag.
        EXPECT_GT(Luma(Average(s, 0, 0, 14, 1)), 200) << k;
    }
}

TEST(Flags, FlagsShowTheirCountriesColours) {
    // Averages the given rectangle of flag k's first frame.
    auto at = [](int k, int x0, int y0, int x1, int y1) {
        const auto g = LoadPic("lang_" + Two(k) + ".jpg");
        return Average(g->Frames[0], x0, y0, x1, y1);
    };
    // Russia: white over blue over red; France: blue, white, red side by side.
    EXPECT_GT(Luma(at(1, 2, 1, 12, 3)), 220);
    EXPECT_GT(at(1, 2, 4, 12, 6).b, 120);
    EXPECT_EQ(HueOf(at(1, 2, 8, 12, 10)), Hue::Red);
    // Flag 3, left band x 1..3 blue and right band x 10..12 red.
    EXPECT_GT(at(3, 1, 2, 4, 9).b, 100);
    EXPECT_EQ(HueOf(at(3, 10, 2, 13, 9)), Hue::Red);
    // Germany's top band is black, Italy's left band green.
    EXPECT_EQ(HueOf(at(4, 2, 1, 12, 3)), Hue::Black);
    EXPECT_EQ(HueOf(at(5, 1, 2, 4, 9)), Hue::Green);
}

TEST(MenuPictures, SelectedLooksAreLightGreenAndNormalOnesDarkGrey) {
    for (int k = 1; k <= 5; ++k) {
        const auto sel = LoadPic("menu03_" + Two(k) + ".jpg"), norm = LoadPic("menu03_" + Two(k + 5) + ".jpg");
        ASSERT_TRUE(sel && norm);
        // Labels lie at the left part of items 1..4; item 5 carries a wheel in its middle.
        const Rgb s = Average(sel->Frames[0], 3, 4, 20, 26), n = Average(norm->Frames[0], 3, 4, 20, 26);
        // Selected looks need green above 150 and at least 60 above blue. Normal looks must be
        // dark, with red and blue within 25 of each other.
        EXPECT_GT(s.g, 150) << k;
        EXPECT_GT(s.g, s.b + 60) << k;
        EXPECT_LT(Luma(n), 100) << k;
        EXPECT_LT(std::abs(n.r - n.b), 25) << k;
    }
    // Item 5 has no label; its wheel shows red pockets in both looks.
    for (const char* item5 : {"menu03_05.jpg", "menu03_10.jpg"}) {
        const auto g = LoadPic(item5);
        const auto& r = g->Frames[0];
        int red = 0;
        // Per-pixel hues over x 37..61 and y 3..26; more than 10 must be red in each look.
        for (int y = 3; y < 27; ++y)
            for (int x = 37; x < 62; ++x)
                if (HueOf(Average(r, x, y, x + 1, y + 1)) == Hue::Red) ++red;
        EXPECT_GT(red, 10) << item5;
    }
    const auto tabLight = LoadPic("menu2_01.jpg"), tabDark = LoadPic("menu2_02.jpg");
    // The light tab's band must be green above 150; the dark tab's band must have luma below 100.
    EXPECT_GT(Average(tabLight->Frames[0], 10, 8, 116, 28).g, 150);
    EXPECT_LT(Luma(Average(tabDark->Frames[0], 10, 8, 116, 28)), 100);
}

// --- stored pictures ----------------------------------------------------------------------

TEST(StoredPictures, PicsNamesGiveTheInstalledFilesBytes) {
    for (const std::string& name : InstallListPictures()) {
        // The stored copy under "pics/" must equal the installed file byte for byte.
        const auto stored = art::StoredPicture("pics/" + name);
        ASSERT_TRUE(stored) << name;
        EXPECT_TRUE(*stored == ReadFile(kPics / name)) << name;
    }
    // A movie, an unknown picture, an empty name and a frame that is not stored must all find
    // nothing.
    EXPECT_FALSE(art::StoredPicture("pics/_varnel.swf")) << "movies are not pictures";
    EXPECT_FALSE(art::StoredPicture("pics/nothing.jpg"));
    EXPECT_FALSE(art::StoredPicture(""));
    EXPECT_FALSE(art::StoredPicture("stored/frame12.jpg"));
}

// Pictures found only in the store, with their sizes; the 36 numbered dialog cells are added by
// the loop below.
std::map<std::string, Size> ExpectedStoredOnly() {
    std::map<std::string, Size> m = {
        {"stored/frame01.jpg", {496, 66}},   {"stored/frame02.jpg", {31, 198}},
        {"stored/frame03.jpg", {290, 395}},  {"stored/frame04.jpg", {179, 51}},
        {"stored/frame05.jpg", {786, 155}},  {"stored/frame06.jpg", {184, 100}},
        {"stored/frame07.jpg", {184, 106}},  {"stored/frame08.jpg", {74, 340}},
        {"stored/frame09.jpg", {184, 60}},   {"stored/frame10.jpg", {464, 24}},
        {"stored/frame11.jpg", {464, 4}},    {"stored/frame15.jpg", {184, 36}},
        {"stored/frame16.jpg", {290, 6}},    {"stored/frame21.jpg", {496, 50}},
        {"stored/frame26.jpg", {31, 132}},   {"stored/frame19.jpg", {34, 132}},
        {"stored/corner60.jpg", {33, 65}},   {"stored/corner67.jpg", {33, 66}},
        {"stored/header116.jpg", {300, 30}}, {"stored/menuend.jpg", {16, 30}},
        {"stored/bg_settings.jpg", {800, 631}}, {"stored/bg_statistics.jpg", {800, 631}},
        {"stored/bg_recognizer.jpg", {800, 631}}, {"stored/chip.png", {25, 25}},
        {"stored/example.png", {80, 20}},    {"stored/recognize.png", {64, 64}},
        {"stored/banner1.gif", {100, 100}},  {"stored/banner2.gif", {100, 100}},
        {"stored/banner3.gif", {100, 100}},  {"stored/banner4.gif", {100, 100}},
        {"stored/installer_header.bmp", {495, 59}},
        {"stored/dialog/00.jpg", {36, 67}},  {"stored/dialog/0.jpg", {36, 65}},
    };
    // The number dialog: left edges 35, 68, .. with column 5 (16, 17, 18) narrower, 19 and 20
    // wider, 4 widest; the bottom row (1, 4 .. 34) taller; 34 .. 36 are PNG.
    const std::map<int, int> widths = {{4, 37}, {16, 32}, {17, 32}, {18, 32}, {19, 34}, {20, 34}};
    for (int n = 1; n <= 36; ++n) {
        // Example: n = 4 gives 37 by 46, n = 17 gives 32 by 43, and n = 35 gives 33 by 43 under
        // the name 35.png.
        const int w = widths.count(n) ? widths.at(n) : 33;
        const int h = n % 3 == 1 ? 46 : 43;
        m["stored/dialog/" + std::to_string(n) + (n >= 34 ? ".png" : ".jpg")] = {w, h};
    }
    return m;
}

TEST(StoredPictures, StoredOnlyPicturesExistWithTheirSizes) {
    for (const auto& [name, size] : ExpectedStoredOnly()) {
        const auto bytes = art::StoredPicture(name);
        ASSERT_TRUE(bytes) << name;
        // Decoded by the stored name's extension, so the .gif and .bmp entries use their own
        // decoders.
        const auto g = Decode(name, *bytes);
        ASSERT_TRUE(g) << name;
        EXPECT_EQ((Size{g->Width(), g->Height()}), size) << name;
    }
}

TEST(StoredPictures, NamesAreSortedUniqueAndAllFindable) {
    const auto names = art::StoredPictureNames();
    // The names must be sorted and unique, and the count must equal the installed list plus the
    // stored-only map: 223 + 69 = 292.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    const auto storedOnly = ExpectedStoredOnly();
    EXPECT_EQ(names.size(), InstallListPictures().size() + storedOnly.size());
    for (const auto& n : names) EXPECT_TRUE(art::StoredPicture(n)) << n;
}

TEST(StoredPictures, DialogCellsMatchTheInputTablesLooks) {
    // The dialog shows each number as the input table does; colours follow the number.
    for (int n = 1; n <= 36; ++n) {
        // The same naming as ExpectedStoredOnly: 34..36 are PNG and the others JPEG.
        const std::string name = "stored/dialog/" + std::to_string(n) + (n >= 34 ? ".png" : ".jpg");
        const auto g = Decode(name, *art::StoredPicture(name));
        const auto& r = g->Frames[0];
        EXPECT_EQ(HueOf(AboveTheNumber(r)), IsRed(n) ? Hue::Red : Hue::Black) << n;
    }
}

TEST(StoredPictures, InstallerHeaderIsA24BitBitmapWithACalmLabelArea) {
    const std::string bmp = *art::StoredPicture("stored/installer_header.bmp");
    ASSERT_GE(bmp.size(), 54u);
    // Little-endian reads: u16 joins two bytes, and u32 joins two u16 halves.
    auto u16 = [&](size_t at) { return unsigned((unsigned char)bmp[at]) | unsigned((unsigned char)bmp[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // BMP header fields: the file size at offset 2, pixel data at 54, a 40-byte info header, 24
    // bits per pixel and no compression.
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(u32(2), bmp.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u16(28), 24u);
    EXPECT_EQ(u32(30), 0u);
    // Rows pad to a multiple of 4 bytes. 495 * 3 = 1485 rounds up to 1488, so the file must be 54
    // + 1488 * 59 = 87846 bytes.
    const unsigned stride = (495 * 3 + 3) & ~3u;
    EXPECT_EQ(bmp.size(), 54u + stride * 59);
    // Where the installer writes its two labels the picture is plain: little change.
    const auto g = vcl::DecodeBmp(bmp);
    const auto& r = g->Frames[0];
    double lo = 255, hi = 0;
    // Over x 20..259 and y 6..47, the spread between the darkest and brightest luma must stay
    // under 40.
    for (int y = 6; y < 48; ++y)
        for (int x = 20; x < 260; ++x) {
            const uint32_t p = Pixel(r, x, y);
            const double l = Luma({double((p >> 16) & 0xFF), double((p >> 8) & 0xFF), double(p & 0xFF)});
            lo = std::min(lo, l), hi = std::max(hi, l);
        }
    EXPECT_LT(hi - lo, 40);
}

TEST(StoredPictures, StatisticsBackgroundCarriesALegendBesideEveryCountLabel) {
    // The name only selects the JPEG decoder.
    const auto g = Decode("x.jpg", *art::StoredPicture("stored/bg_statistics.jpg"));
    const auto& r = g->Frames[0];
    // Counts pixels brighter than luma 120 in a rectangle with exclusive upper bounds.
    auto inkIn = [&](int x0, int y0, int x1, int y1) {
        int bright = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = Pixel(r, x, y);
                if (Luma({double((p >> 16) & 0xFF), double((p >> 8) & 0xFF), double(p & 0xFF)}) > 120) ++bright;
            }
        return bright;
    };
    // Count labels: Left 70, 150, 230, row k at Top 106 + 18 k; 14, 14 and 10 rows. The
    // picture lies at client (-14, 28).
    const std::pair<int, int> columns[] = {{70, 14}, {150, 14}, {230, 10}};
    for (auto [left, rows] : columns) {
        for (int k = 0; k < 16; ++k) {
            // Turns client coordinates into picture ones: x + 14, y - 28. Example: column 70, row
            // 0 gives x 84 and y 78. Its legend window is x 54..81, y 79..89, and its count window
            // x 84..107, y 78..91.
            const int x = left + 14, y = 106 + 18 * k - 28;
            const int ink = inkIn(x - 30, y + 1, x - 2, y + 12);
            // Rows past a column's count (14, 14 or 10), up to row 15, must carry no legend at
            // all.
            if (k < rows) {
                EXPECT_GT(ink, 8) << "legend of column " << left << " row " << k;
            } else {
                EXPECT_EQ(ink, 0) << "no legend below column " << left << " row " << k;
            }
            // Where the count itself shows, the background stays dark.
            EXPECT_EQ(inkIn(x, y, x + 24, y + 14), 0) << left << " row " << k;
        }
    }
}

// --- banners ------------------------------------------------------------------------------

TEST(Banners, FramesLoopAndAnimation) {
    // Frame counts expected for banners 1..4 in turn.
    const int frames[4] = {9, 8, 12, 2};
    for (int slot = 1; slot <= 4; ++slot) {
        const std::string name = "stored/banner" + std::to_string(slot) + ".gif";
        const std::string bytes = *art::StoredPicture(name);
        EXPECT_EQ(bytes.substr(0, 6), "GIF89a") << name;
        // NETSCAPE2.0 application extension with loop count 0: forever.
        const auto at = bytes.find("NETSCAPE2.0");
        ASSERT_NE(at, std::string::npos) << name;
        // After the eleven-byte identifier come sub-block size 3, sub-block id 1, a two-byte
        // little-endian loop count of 0 and the block terminator.
        EXPECT_EQ(bytes.substr(at + 11, 5), std::string("\x03\x01\x00\x00\x00", 5)) << name;
        const auto g = vcl::DecodeGif(bytes);
        ASSERT_EQ(g->Frames.size(), size_t(frames[slot - 1])) << name;
        for (size_t f = 0; f < g->Frames.size(); ++f) {
            EXPECT_EQ(g->Frames[f].Width, 100);
            EXPECT_EQ(g->Frames[f].Height, 100);
            // Wraps to frame 0 after the last, so the step back to the start must change the
            // picture too.
            const auto& next = g->Frames[(f + 1) % g->Frames.size()];
            EXPECT_GT(ChangedShare(g->Frames[f], next), 0.0) << name << " frame " << f << " equals the next";
        }
        // Every frame delay must be positive.
        for (int d : g->DelaysMs) EXPECT_GT(d, 0) << name;
    }
}

// --- movies, shipped pictures, determinism ------------------------------------------------

TEST(Movies, AreEmptyButValidUncompressedFlashMovies) {
    for (const char* m : {"_varnel.swf", "_tresmond.swf", "_fallow.swf", "_corbelle.swf", "qorm1.swf",
                          "qorm2.swf", "qorm3.swf"}) {
        const std::string b = ReadFile(kPics / m);
        ASSERT_GE(b.size(), 17u) << m;
        EXPECT_EQ(b.substr(0, 3), "FWS") << m;
        // Bytes 4..7 hold the little-endian file length, which must equal the real size.
        const uint32_t length = uint32_t((unsigned char)b[4]) | uint32_t((unsigned char)b[5]) << 8 |
                                uint32_t((unsigned char)b[6]) << 16 | uint32_t((unsigned char)b[7]) << 24;
        EXPECT_EQ(length, b.size()) << m;
        // The frame rectangle: nbits, then xmin, xmax, ymin, ymax in twips (125 x 125 pixels).
        const unsigned nbits = (unsigned char)b[8] >> 3;
        // Bit i is counted from the most significant bit of byte 8.
        auto bit = [&](size_t i) { return ((unsigned char)b[8 + i / 8] >> (7 - i % 8)) & 1; };
        auto field = [&](int k) {
            long v = 0;
            // Field k starts after the 5-bit width and is read unsigned. 2500 twips is 125 pixels
            // at 20 twips per pixel.
            for (unsigned i = 0; i < nbits; ++i) v = v << 1 | bit(5 + k * nbits + i);
            return v;
        };
        EXPECT_EQ(field(0), 0) << m;
        EXPECT_EQ(field(1), 2500) << m;
        EXPECT_EQ(field(3), 2500) << m;
        // Rounded up to whole bytes: with nbits 13, (5 + 52 + 7) / 8 = 8 bytes, so the header
        // continues at byte 16.
        const size_t rectBytes = (5 + 4 * nbits + 7) / 8;
        const size_t after = 8 + rectBytes;
        // The byte after the rectangle starts the frame rate; its second byte, the whole-number
        // part, must be non-zero.
        EXPECT_GT((unsigned char)b[after + 1], 0) << "frame rate " << m;
        EXPECT_EQ(b.substr(after + 2, 2), std::string("\x01\x00", 2)) << "one frame " << m;
        // Everything after the frame count must be one ShowFrame tag and the End tag.
        EXPECT_EQ(b.substr(after + 4), std::string("\x40\x00\x00\x00", 4)) << "ShowFrame, End " << m;
    }
}

TEST(Shipped, LogoAndScreenPictureAreRealPictures) {
    const auto logo = vcl::DecodePng(ReadFile(kArt / "shipped" / "logo.png"));
    // Only decoding and a width above 16 are checked for these two.
    EXPECT_GT(logo->Width(), 16);
    const auto scr = vcl::DecodeBmp(ReadFile(kArt / "shipped" / "scr.bmp"));
    EXPECT_GT(scr->Width(), 16);
}

TEST(Generator, DrawsTheSameBytesEveryRun) {
    char tmpl[] = "/tmp/art-again-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the directory; its result is the output
    // path.
    const fs::path out = ::mkdtemp(tmpl);
    // Both paths are quoted for the shell.
    const std::string cmd = "\"" + (fs::path(BRINDLEMOOR_BINARY_DIR) / "tools" / "art_gen").string() + "\" \"" +
                            out.string() + "\"";
    const int rc = std::system(cmd.c_str());
    // The generator must exit normally with status 0.
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
    size_t compared = 0;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), out);
        // The stamp file is skipped; every other output must equal the file at the same relative
        // path in the art tree.
        if (rel == "stamp") continue;
        EXPECT_TRUE(ReadFile(e.path()) == ReadFile(kArt / rel)) << rel;
        ++compared;
    }
    // More than 233 files must have been compared, so an empty or partial run cannot pass.
    EXPECT_GT(compared, 230u + 3);
    fs::remove_all(out);
}

}  // namespace
