// Every text of both windows reads against what is drawn behind it, in every language and on
// every page: a contrast of at least 4.5 : 1 (WCAG 2, relative luminance) between the colour the
// text is drawn in and every pixel of the rectangle its lines take. Behind a transparent label
// lie the form's face and the shown pictures, drawn by the backend's own picture widget in the
// window's stacking order; an opaque label draws its own colour.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

#include "qt/contrast.h"
#include "qt/fit/walk.h"
#include "vcl/qt/qt_internal.h"

namespace {

using namespace vcl;

constexpr double kLeastContrast = 4.5;

using testsupport::Contrast;

// The rectangle a label's lines take, as the backend lays them out, inside its own place.
QRect TextRect(const TControl* c) {
    const QString caption = qt::CaptionText(c);
    const QFont font = qt::LabelFont(c, caption);
    const QSize text = qt::LabelWidget::TextSize(font, caption, c->WordWrap, c->Width());
    const QRect r(QPoint(c->Left(), c->Top() + qt::BaselineDrop(c, font)), text);
    return c->AutoSize ? r : r.intersected(QRect(c->Left(), c->Top(), c->Width(), c->Height()));
}

// What a window draws beneath its labels: its face, then every shown picture in stacking order.
class Backdrop {
public:
    QImage Behind(const TForm& form, QRect r) {
        QImage img(r.size(), QImage::Format_RGB32);
        img.fill(qt::ToQColor(form.Color));
        QPainter p(&img);
        // Pictures are graphic controls: they lie in the order of the form's controls, beneath
        // every windowed one.
        for (const TControl* c : form.Controls()) {
            if (c->Kind() != ControlKind::Image || !c->Visible()) continue;
            const auto* image = static_cast<const TImage*>(c);
            const QRect place = Place(image);
            if (!place.intersects(r)) continue;
            auto& w = widgets_[image];
            if (!w) w = std::make_unique<qt::ImageWidget>(nullptr);
            w->setGeometry(place);
            w->Set(image);
            w->render(&p, place.topLeft() - r.topLeft(), QRegion(), QWidget::RenderFlags());
        }
        return img;
    }

private:
    // As the backend places a picture: an auto-sized stored one takes its picture's size.
    static QRect Place(const TImage* image) {
        QRect r(image->Left(), image->Top(), image->Width(), image->Height());
        const TPicture& pic = image->Picture();
        if (image->AutoSize && pic.FileName().empty() && !pic.StoredName().empty())
            if (auto g = pic.Graphic()) r.setSize(QSize(g->Width(), g->Height()));
        return r;
    }
    std::map<const TImage*, std::unique_ptr<qt::ImageWidget>> widgets_;
};

struct Shown {
    std::string language, control, text;
    bool operator<(const Shown& o) const {
        return std::tie(language, control, text) < std::tie(o.language, o.control, o.text);
    }
};
struct Worst {
    double contrast;
    QColor text, behind;
    QPoint at;
};

// Collects, for every shown text, the least contrast it has against any pixel behind it.
class TextContrast : public fit::QtTest {
protected:
    void Check(const TForm& form, const std::string& language) {
        const QRect client(0, 0, form.ClientWidth(), form.ClientHeight());
        for (const TControl* c : form.Controls()) {
            if (c->Kind() != ControlKind::Label || !c->Visible() || c->Caption().empty()) continue;
            const QRect r = TextRect(c).intersected(client);
            if (r.isEmpty()) continue;
            const QColor ink = c->Enabled() ? qt::ToQColor(c->Font().Color) : QColor(128, 128, 128);
            QImage behind(r.size(), QImage::Format_RGB32);
            if (c->Transparent)
                behind = backdrop_.Behind(form, r);
            else
                behind.fill(qt::ToQColor(c->Color()));
            Worst worst{21.0, ink, ink, {}};
            for (int y = 0; y < behind.height(); ++y)
                for (int x = 0; x < behind.width(); ++x) {
                    const QColor px = behind.pixelColor(x, y);
                    if (const double k = Contrast(ink, px); k < worst.contrast)
                        worst = {k, ink, px, r.topLeft() + QPoint(x, y)};
                }
            auto [it, added] = worst_.emplace(Shown{language, c->Name, c->Caption()}, worst);
            if (!added && worst.contrast < it->second.contrast) it->second = worst;
        }
    }

    void Report(const std::string& window) {
        std::ostringstream low;
        for (const auto& [s, w] : worst_) {
            if (w.contrast >= kLeastContrast) continue;
            low << "\n  " << s.language << ", " << s.control << " \"" << s.text << "\": " << w.contrast << " : 1, "
                << w.text.name().toStdString() << " on " << w.behind.name().toStdString() << " at " << w.at.x() << ","
                << w.at.y();
        }
        EXPECT_TRUE(low.str().empty()) << window << ": texts below " << kLeastContrast << " : 1:" << low.str();
        EXPECT_FALSE(worst_.empty()) << window << ": no text was looked at";
    }

    Backdrop backdrop_;
    std::map<Shown, Worst> worst_;
};

using ContrastRule = fit::QtTest;

TEST_F(ContrastRule, MeasuresAsWcagDoesAndComposesThePicturesBeneathInTheirOrder) {
    const struct {
        QColor a, b;
        double contrast;
    } pairs[] = {
        {Qt::black, Qt::white, 21.0},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},  // the lightest grey that passes on white
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {Qt::red, Qt::white, 4.00},
        {Qt::black, QColor(0x80, 0x80, 0x80), 5.32},
    };
    for (const auto& p : pairs) {
        EXPECT_NEAR(Contrast(p.a, p.b), p.contrast, 0.005) << p.a.name().toStdString();
        EXPECT_NEAR(Contrast(p.b, p.a), p.contrast, 0.005) << p.a.name().toStdString();
    }

    // A face, a red picture, a white one over part of it and a hidden black one over all.
    TForm form(nullptr);
    form.Color = 0xFF0000;  // blue, as 0xBBGGRR
    auto picture = [&](int left, int top, int w, int h, uint32_t argb) {
        auto* im = new TImage(&form);
        im->SetBounds(left, top, w, h);
        auto g = std::make_shared<TGraphic>();
        g->Frames.push_back(TRaster{w, h, std::vector<uint32_t>(size_t(w * h), argb)});
        im->Picture().SetBitmap(g);
        return im;
    };
    picture(0, 0, 20, 20, 0xFFFF0000);
    picture(5, 5, 10, 10, 0xFFFFFFFF);
    picture(0, 0, 30, 30, 0xFF000000)->Hide();
    const QImage behind = Backdrop().Behind(form, QRect(4, 4, 20, 20));
    const struct {
        QPoint at;
        QColor colour;
    } expected[] = {{{4, 4}, Qt::red}, {{5, 5}, Qt::white}, {{14, 14}, Qt::white},
                    {{15, 15}, Qt::red}, {{19, 4}, Qt::red}, {{20, 4}, Qt::blue}};
    for (const auto& e : expected)
        EXPECT_EQ(behind.pixelColor(e.at - QPoint(4, 4)), e.colour) << e.at.x() << "," << e.at.y();
}

TEST_F(TextContrast, MainWindowInEveryLanguageOnEveryPage) {
    fit::WalkMainWindow([&](const TForm& form, const std::string& language) { Check(form, language); });
    Report("main window");
}

TEST_F(TextContrast, InstallerWindowBeforeAndWhileInstalling) {
    fit::WalkInstaller([&](const TForm& form) { Check(form, "English"); });
    Report("installer");
}

// --- captions on the skin's buttons -----------------------------------------------------------------

// A speed button as the backend draws it, in each state the pointer gives it.
class DrawnSpeedButton {
public:
    explicit DrawnSpeedButton(const TControl* c) {
        button_.resize(c->Width(), c->Height());
        qt::DressButton(&button_, c);
    }
    enum State { Rest, Hovered, Pressed };
    QImage In(State state) {
        button_.setAttribute(Qt::WA_UnderMouse, state == Hovered);
        button_.setDown(state == Pressed);
        return button_.grab().toImage();
    }

private:
    QToolButton button_;
};

using CaptionContrast = fit::QtTest;

// The recognised number on OK changes its colour at run time: green when it comes, then red and
// black as it blinks.
TEST_F(CaptionContrast, TheRecognisedNumberReadsInEveryColourItTakesOnEveryFaceOfOK) {
    testsupport::TempCwd cwd;
    testsupport::LayShippedFiles(cwd.Path());
    tracker::TForm1 main(Application);
    UserMouseDown(main.Img(110));  // the recognizer page
    const TControl* ok = main.sSpeedButton[7];
    // Large bold text reads at 3 : 1; black at 4.5 : 1.
    const struct {
        const char* look;
        std::function<void()> reach;
        QColor caption;
        double least;
    } cases[] = {
        {"OK, a number recognised", [&] { UserClick(main.sSpeedButton[1]); }, QColor(0, 128, 0), 3.0},
        {"OK, the blink's first tick", [&] { main.Timer1Timer(nullptr); }, QColor(255, 0, 0), 3.0},
        {"OK, its second tick", [&] { main.Timer1Timer(nullptr); }, QColor(0, 0, 0), 4.5},
    };
    const char* const states[] = {"at rest", "under the pointer", "pressed"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        c.reach();
        ASSERT_TRUE(ok->Visible());
        ASSERT_EQ(qt::ToQColor(ok->Font().Color), c.caption) << "the caption is not in the colour this case is about";
        DrawnSpeedButton drawn(ok);
        QColor rest;
        for (auto state : {DrawnSpeedButton::Rest, DrawnSpeedButton::Hovered, DrawnSpeedButton::Pressed}) {
            SCOPED_TRACE(states[state]);
            const QImage img = drawn.In(state);
            // The face: the commonest colour inside the border; the caption: its very colour, which
            // the strokes of its characters have.
            std::map<QRgb, int> n;
            for (int y = 3; y < img.height() - 3; ++y)
                for (int x = 3; x < img.width() - 3; ++x) ++n[img.pixel(x, y) | 0xFF000000u];
            const auto most = [](auto& a, auto& b) { return a.second < b.second; };
            const QColor face(std::max_element(n.begin(), n.end(), most)->first);
            EXPECT_GE(n[c.caption.rgb()], 20) << "the caption is not drawn in " << c.caption.name().toStdString();
            EXPECT_GE(Contrast(c.caption, face), c.least)
                << c.caption.name().toStdString() << " on " << face.name().toStdString();
            // Each state shows: the pointer and the press change the face.
            if (state == DrawnSpeedButton::Rest)
                rest = face;
            else
                EXPECT_NE(face, rest) << "the state does not show";
        }
    }
}

}  // namespace
