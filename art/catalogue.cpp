/*
 * Builds the list of every generated file, each pairing a name with the encoded bytes of a picture
 * drawn by the art routines. Three lists are filled in a fixed order: files for the pics folder,
 * pictures under stored/ that the programs embed, and two other shipped pictures. Cell pictures
 * are addressed by a number whose ranges select a table number, an outside bet, a zero pocket or a
 * frame button. Each such number yields a normal "u" file and a lit "d" file. Some pictures, such
 * as the page backgrounds, are encoded into more than one list under different names.
 */
#include "catalogue.h"

#include <cstdio>
#include <stdexcept>

#include "draw.h"
#include "encode.h"

namespace art {

namespace {

// %02d pads to at least two digits: 7 gives "07" and 100 stays "100". The 16-byte buffer holds any
// int.
std::string TwoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Width of an input-table or number-dialog cell of number n (1..36): column k = (n - 1) / 3.
int InputCellWidth(int n) {
    // The single numbers are tested first, so 4, 19 and 20 keep their own widths. (n - 1) / 3 == 5
    // then selects only 16, 17 and 18.
    if (n == 4) return 37;
    if (n == 19 || n == 20) return 34;
    if ((n - 1) / 3 == 5) return 32;
    return 33;
}

// Height of an input-table or number-dialog cell: the bottom row (1, 4 .. 34) is taller.
int InputCellHeight(int n) { return n % 3 == 1 ? 46 : 43; }

// The look of cell picture NN, normal or lit.
Canvas CellPicture(int nn, bool lit) {
    // Special numbers are tested before the ranges. 9 and 66 give the same double-zero picture.
    if (nn == 9 || nn == 66) return ZeroCell(36, 67, "00", lit);
    if (nn == 37) return ZeroCell(36, 66, "0", lit);
    if (nn == 93) return ZeroCell(36, 65, "0", lit);
    // Highlight and statistics tables: three rows of twelve, 33 x 44.
    if (nn >= 38 && nn <= 49) return NumberCell(33, 44, 1 + 3 * (nn - 38), lit);
    // 38..49 give 1, 4, ... 34; 24..35 give 2 .. 35; and 10..21 give 3 .. 36. For example, nn 15
    // is 3 + 3 * 5 = 18.
    if (nn >= 24 && nn <= 35) return NumberCell(33, 44, 2 + 3 * (nn - 24), lit);
    if (nn >= 10 && nn <= 21) return NumberCell(33, 44, 3 + 3 * (nn - 10), lit);
    // 50, 36 and 22 each follow the last number of a row and show the column bet.
    if (nn == 50 || nn == 36 || nn == 22) return OutsideCell(33, 44, Outside::Column, lit);
    if (nn == 52) return OutsideCell(135, 33, Outside::Dozen1, lit);
    if (nn == 53) return OutsideCell(132, 33, Outside::Dozen2, lit);
    if (nn == 54) return OutsideCell(132, 33, Outside::Dozen3, lit);
    if (nn == 58) return OutsideCell(69, 33, Outside::Low, lit);
    if (nn == 59) return OutsideCell(66, 33, Outside::Even, lit);
    if (nn == 60) return OutsideCell(66, 33, Outside::Red, lit);
    if (nn == 61) return OutsideCell(66, 33, Outside::Black, lit);
    if (nn == 62) return OutsideCell(66, 33, Outside::Odd, lit);
    if (nn == 63) return OutsideCell(66, 33, Outside::High, lit);
    // Input table: top row 3 .. 36, middle row 2 .. 35, bottom row 1 .. 34.
    int n = 0;
    // nn 85 gives 3 * 4 + 2 = 14. A number outside these ranges leaves n at 0, which skips the
    // cell and falls through to the frame buttons.
    if (nn >= 67 && nn <= 78) n = 3 * (nn - 67) + 3;
    if (nn >= 81 && nn <= 92) n = 3 * (nn - 81) + 2;
    if (nn >= 100 && nn <= 111) n = 3 * (nn - 100) + 1;
    if (n) return NumberCell(InputCellWidth(n), InputCellHeight(n), n, lit);
    if (nn == 95) return FrameButton(42, 51, FrameIcon::Undo, lit);
    if (nn == 96) return FrameButton(38, 51, FrameIcon::Redo, lit);
    if (nn == 97) return FrameButton(31, 51, FrameIcon::Reset, lit);
    if (nn == 98) return FrameButton(33, 51, FrameIcon::None, lit);
    // Every number that CellPictureNumbers lists is matched above. Any other number throws
    // logic_error.
    throw std::logic_error("no cell picture " + std::to_string(nn));
}

std::vector<int> CellPictureNumbers() {
    std::vector<int> out;
    // The ranges are inclusive. Numbers in the gaps, such as 23, 51 and 55..57, get no picture.
    const std::pair<int, int> ranges[] = {{9, 22},  {24, 50}, {52, 54},  {58, 63},
                                          {66, 78}, {81, 93}, {95, 98}, {100, 111}};
    for (auto [lo, hi] : ranges)
        for (int n = lo; n <= hi; ++n) out.push_back(n);
    return out;
}

}  // namespace

bool IsStoredPicsFile(const std::string& name) {
    // Only names ending in ".swf" are excluded. A name shorter than four characters counts as
    // stored.
    return name.size() < 4 || name.compare(name.size() - 4, 4, ".swf") != 0;
}

Catalogue BuildCatalogue() {
    Catalogue cat;
    auto& pics = cat.pics;

    pics.emplace_back("settings.jpg", EncodeJpeg(PageBackground(Page::Settings)));
    pics.emplace_back("statistics.jpg", EncodeJpeg(PageBackground(Page::Statistics)));
    // All seven movies get the same empty movie, built with 125, 125 and 12.
    for (const char* movie : {"_varnel.swf", "_tresmond.swf", "_fallow.swf", "_corbelle.swf",
                              "qorm1.swf", "qorm2.swf", "qorm3.swf"})
        pics.emplace_back(movie, EncodeEmptySwf(125, 125, 12));
    // k 1..6 draw Flag(k, true) and k 7..12 draw Flag(k - 6, false): the six flags in both
    // variants.
    for (int k = 1; k <= 12; ++k)
        pics.emplace_back("lang_" + TwoDigits(k) + ".jpg",
                          EncodeJpeg(Flag(k <= 6 ? k : k - 6, k <= 6), 95));
    const int menuWidths[5] = {207, 158, 185, 135, 99};
    // k and k + 5 share a width, so items 1 and 6 are both 207. The first five pass true. The
    // fifth of each set passes true as its last flag.
    for (int k = 1; k <= 10; ++k) {
        const int item = (k - 1) % 5;
        pics.emplace_back("menu03_" + TwoDigits(k) + ".jpg",
                          EncodeJpeg(MenuItem(menuWidths[item], k <= 5, item == 4)));
    }
    pics.emplace_back("menu2_01.jpg", EncodeJpeg(Tab(true)));
    pics.emplace_back("menu2_02.jpg", EncodeJpeg(Tab(false)));
    // Each listed number adds two files, "NNu.jpg" for the normal cell and "NNd.jpg" for the lit
    // one.
    for (int nn : CellPictureNumbers()) {
        pics.emplace_back(TwoDigits(nn) + "u.jpg", EncodeJpeg(CellPicture(nn, false)));
        pics.emplace_back(TwoDigits(nn) + "d.jpg", EncodeJpeg(CellPicture(nn, true)));
    }
    pics.emplace_back("redo2.png", EncodePng(HistoryButton(true, false)));
    pics.emplace_back("redo2down.png", EncodePng(HistoryButton(true, true)));
    pics.emplace_back("undo2.png", EncodePng(HistoryButton(false, false)));
    pics.emplace_back("undo2down.png", EncodePng(HistoryButton(false, true)));
    const std::pair<const char*, Arrow> arrows[] = {
        {"left2", Arrow::Left}, {"right2", Arrow::Right}, {"up2", Arrow::Up}, {"down2", Arrow::Down}};
    for (auto [name, dir] : arrows) {
        pics.emplace_back(std::string(name) + ".png", EncodePng(ArrowButton(dir, false)));
        pics.emplace_back(std::string(name) + "down.png", EncodePng(ArrowButton(dir, true)));
    }
    // The emblem has the same 36 x 67 size as the double-zero cell.
    pics.emplace_back("66brindle.jpg", EncodeJpeg(Emblem(36, 67)));

    auto& stored = cat.storedOnly;
    // A frame picture stored with the window: its name, its size and the panel drawn on it.
    struct FramePicture {
        const char* name;
        int w, h;
        Panel style;
    };
    const FramePicture frames[] = {
        {"frame01", 496, 66, Panel::Quiet},     {"frame02", 31, 198, Panel::Quiet},
        {"frame03", 290, 395, Panel::RightColumn}, {"frame04", 179, 51, Panel::MessageBar},
        {"frame05", 786, 155, Panel::Quiet},    {"frame06", 184, 100, Panel::TipBox},
        {"frame07", 184, 106, Panel::TotalsBox},  {"frame08", 74, 340, Panel::HistoryFrame},
        {"frame09", 184, 60, Panel::TextBox},   {"frame10", 464, 24, Panel::TitleStrip},
        {"frame11", 464, 4, Panel::Rule},       {"frame15", 184, 36, Panel::TextBox},
        {"frame16", 290, 6, Panel::Rule},
    };
    // Each entry's panel style is drawn at its size and stored as "stored/NAME.jpg".
    for (const FramePicture& f : frames)
        stored.emplace_back(std::string("stored/") + f.name + ".jpg", EncodeJpeg(FramePanel(f.w, f.h, f.style)));
    stored.emplace_back("stored/frame21.jpg", EncodeJpeg(FeltPiece(496, 50, Felt::TitleBand)));
    stored.emplace_back("stored/frame26.jpg", EncodeJpeg(FeltPiece(31, 132, Felt::LeftEnd)));
    stored.emplace_back("stored/frame19.jpg", EncodeJpeg(FeltPiece(34, 132, Felt::RightEnd)));
    stored.emplace_back("stored/corner60.jpg", EncodeJpeg(FeltPiece(33, 65, Felt::CornerLow)));
    stored.emplace_back("stored/corner67.jpg", EncodeJpeg(FeltPiece(33, 66, Felt::CornerRight)));
    stored.emplace_back("stored/header116.jpg", EncodeJpeg(HeaderStrip(300, 30)));
    stored.emplace_back("stored/menuend.jpg", EncodeJpeg(MenuEnd(16, 30)));
    stored.emplace_back("stored/bg_settings.jpg", EncodeJpeg(PageBackground(Page::Settings)));
    stored.emplace_back("stored/bg_statistics.jpg", EncodeJpeg(PageBackground(Page::Statistics)));
    stored.emplace_back("stored/bg_recognizer.jpg", EncodeJpeg(PageBackground(Page::Recognizer)));
    stored.emplace_back("stored/chip.png", EncodePng(Chip(25)));
    stored.emplace_back("stored/example.png", EncodePng(ExampleCapture()));
    stored.emplace_back("stored/recognize.png", EncodePng(RecognizeIcon()));
    // Banners 1 to 4 are encoded as GIFs, with each frame passed together with its delay.
    for (int slot = 1; slot <= 4; ++slot) {
        const Animation a = Banner(slot);
        stored.emplace_back("stored/banner" + std::to_string(slot) + ".gif", EncodeGif(a.frames, a.delaysCs));
    }
    stored.emplace_back("stored/dialog/00.jpg", EncodeJpeg(ZeroCell(36, 67, "00", false)));
    stored.emplace_back("stored/dialog/0.jpg", EncodeJpeg(ZeroCell(36, 65, "0", false)));
    for (int n = 1; n <= 36; ++n) {
        // These sizes come from the same width and height rules as the input table, so dialog cell
        // n matches input cell n in its normal look.
        const Canvas cell = NumberCell(InputCellWidth(n), InputCellHeight(n), n, false);
        // Numbers up to 33 are stored as JPEG and 34 to 36 as PNG.
        if (n <= 33)
            stored.emplace_back("stored/dialog/" + std::to_string(n) + ".jpg", EncodeJpeg(cell));
        else
            stored.emplace_back("stored/dialog/" + std::to_string(n) + ".png", EncodePng(cell));
    }
    stored.emplace_back("stored/installer_header.bmp", EncodeBmp24(InstallerHeader()));

    cat.shipped.emplace_back("logo.png", EncodePng(Logo()));
    cat.shipped.emplace_back("scr.bmp", EncodeBmp24(ScreenPicture()));
    return cat;
}

}  // namespace art
