// The tip's text keeps a clear row above the lower edge of its panel: every tip a strategy can
// show, and the placeholder the language switch writes, in every language. The text is laid out
// and drawn as the backend's label draws it; beneath it lies the picture the window shows there.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "qt/fit/walk.h"
#include "vcl/qt/qt_internal.h"

namespace {

using namespace vcl;

// How far two pixels of one flat face may differ once the picture is a JPEG.
constexpr int kSameFace = 12;

// The lowest client row in which a label's text sets a pixel, drawn as the backend draws it;
// -1 for a label that draws nothing.
int LowestInkRow(const TControl* label) {
    const QString caption = qt::CaptionText(label);
    qt::LabelWidget w(nullptr);
    const QFont font = qt::LabelFont(label, caption);
    const int drop = qt::BaselineDrop(label, font);
    w.Set(caption, font, drop, Qt::white, std::nullopt, label->WordWrap, true);
    w.resize(label->Width(), label->Height() + drop);
    QImage ink(w.size(), QImage::Format_ARGB32);
    ink.fill(Qt::transparent);
    w.render(&ink, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = ink.height() - 1; y >= 0; --y)
        for (int x = 0; x < ink.width(); ++x)
            if (qAlpha(ink.pixel(x, y))) return label->Top() + y;
    return -1;
}

// The topmost shown picture that covers the whole client rectangle.
const TImage* PictureOver(const TForm& form, QRect r) {
    const TImage* top = nullptr;
    for (const TControl* c : form.Controls())
        if (c->Kind() == ControlKind::Image && c->Visible() &&
            QRect(c->Left(), c->Top(), c->Width(), c->Height()).contains(r))
            top = static_cast<const TImage*>(c);
    return top;
}

uint32_t PictureAt(const TImage* image, int clientX, int clientY) {
    const TRaster& r = image->Picture().Graphic()->Frames.at(0);
    return r.Pixels.at(size_t(clientY - image->Top()) * size_t(r.Width) + size_t(clientX - image->Left()));
}

bool SameFace(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > kSameFace) return false;
    return true;
}

using TipPanel = fit::QtTest;

TEST_F(TipPanel, EveryTipLeavesAClearRowAboveItsPanelsLowerEdge) {
    std::map<std::pair<std::string, std::string>, std::string> crowded;
    int lookedAt = 0;
    fit::WalkMainWindow([&](const TForm& form, const std::string& language) {
        const TControl* tip = static_cast<const tracker::TForm1&>(form).labelPodskazkaText;
        if (!tip->Visible() || tip->Caption().empty()) return;
        ++lookedAt;
        const int lowest = LowestInkRow(tip);
        ASSERT_GE(lowest, tip->Top()) << language << ": \"" << tip->Caption() << "\" draws nothing";
        // Behind the text's lowest row and the row below it, across the label, lies the panel's
        // face: the colour behind the label's first row.
        const QRect band(tip->Left(), tip->Top(), tip->Width(), lowest + 2 - tip->Top());
        const TImage* panel = PictureOver(form, band);
        std::ostringstream why;
        if (!panel) {
            why << "no picture holds rows " << tip->Top() << " to " << lowest + 1;
        } else {
            for (int y : {lowest, lowest + 1})
                for (int x = tip->Left(); x < tip->Left() + tip->Width() && why.str().empty(); ++x)
                    if (!SameFace(PictureAt(panel, x, y), PictureAt(panel, x, tip->Top())))
                        why << panel->Name << " is no longer the panel's face at " << x << "," << y
                            << " (lowest text row " << lowest << ")";
        }
        if (!why.str().empty()) crowded.emplace(std::make_pair(language, tip->Caption()), why.str());
    });
    std::ostringstream report;
    for (const auto& [shown, why] : crowded) report << "\n  " << shown.first << " \"" << shown.second << "\": " << why;
    EXPECT_TRUE(crowded.empty()) << "tips without a clear row above their panel's edge:" << report.str();
    EXPECT_GT(lookedAt, 6 * 14) << "every tip and the placeholder in each language";
}

}  // namespace
