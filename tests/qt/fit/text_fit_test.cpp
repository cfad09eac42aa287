// The design's faces, and every text of both windows in the place the design gives it, in all
// six languages. Texts are measured as the Qt backend draws them: the QFont of ToQFont, a
// label's LabelWidget, a button's Qt button under the skin. Runs on the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolButton>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "qt/fit/walk.h"
#include "vcl/qt/qt_internal.h"

namespace {

using namespace vcl;

using fit::QtTest;

TFont Face(const char* name, int height, TFontStyles style = 0) {
    TFont f;
    f.Name = name;
    f.Height = height;
    f.Style = style;
    return f;
}

// --- the faces ------------------------------------------------------------------------------------

using DesignFaces = QtTest;

// Latin and Cyrillic, as the six languages write them.
const QString kLetters = QStringLiteral(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;!?'\\-()"
    "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя");

TEST_F(DesignFaces, RasterFaceDrawsItsThreeSizesAsWindowsDoes) {
    // A Windows height of -n asks for characters n pixels high: the 8, 10 and 12 point sizes
    // of "MS Sans Serif" have them in cells of 13, 16 and 20 pixels.
    const struct {
        int height, cell;
    } sizes[] = {{-11, 13}, {-13, 16}, {-16, 20}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.height);
        const QFont regular = qt::ToQFont(Face("MS Sans Serif", s.height));
        const QFont bold = qt::ToQFont(Face("MS Sans Serif", s.height, fsBold));
        for (const QFont& f : {regular, bold}) {
            EXPECT_EQ(QFontInfo(f).family(), "MS Sans Serif");
            EXPECT_EQ(QFontMetrics(f).height(), s.cell);
            EXPECT_EQ(QFontMetrics(f).ascent(), -s.height);
        }
        EXPECT_TRUE(QFontInfo(bold).bold());
        // Windows makes the raster face bold by drawing each character once more one pixel to
        // the right: every character is one pixel wider.
        const QFontMetrics r(regular), b(bold);
        for (QChar c : kLetters) {
            EXPECT_TRUE(r.inFont(c)) << QString(c).toStdString();
            EXPECT_EQ(b.horizontalAdvance(c), r.horizontalAdvance(c) + 1) << QString(c).toStdString();
        }
    }
    // The 8 point size's dialog base units are 6 x 13, as on Windows.
    const QFontMetrics m(qt::ToQFont(Face("MS Sans Serif", -11)));
    const int letters = m.horizontalAdvance(kLetters.left(52));
    EXPECT_EQ((letters / 26 + 1) / 2, 6);
    EXPECT_EQ(m.height(), 13);
    // The rich edits' sizes in points come out the same.
    EXPECT_EQ(qt::MakeQFont("MS Sans Serif", qt::PointsToPixels(8), 0), qt::ToQFont(Face("MS Sans Serif", -11)));
}

// How many pixels a text leaves darker than mid grey, drawn in black on white.
int Ink(const QFont& font, const QString& text) {
    const QFontMetrics m(font);
    QImage img(m.horizontalAdvance(text) + 2 * m.height(), 2 * m.height(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(m.height(), m.height() + m.ascent() / 2, text);
    p.end();
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ink += qGray(img.pixel(x, y)) < 128;
    return ink;
}

TEST_F(DesignFaces, TahomaDrawsTheSizesWithoutAStrikeAndTheOtherFaces) {
    const struct {
        const char* name;
        int height;
        TFontStyles style;
    } cases[] = {
        {"MS Sans Serif", -19, 0},       // the installer's wait text
        {"MS Sans Serif", -24, 0},       // and its dot
        {"MS Sans Serif", -32, fsBold},  // OK
        {"MS Sans Serif", -12, 0},
        {"Comic Sans MS", -16, fsBold},  // the history
        {"Tahoma", -11, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.height));
        const QFont f = qt::ToQFont(Face(c.name, c.height, c.style));
        const QFontInfo info(f);
        EXPECT_EQ(info.family(), "Tahoma");
        EXPECT_EQ(info.pixelSize(), -c.height);
        EXPECT_EQ(info.bold(), (c.style & fsBold) != 0);
        if (c.style & fsBold) {
            // Bold strokes are heavier, not only spaced wider.
            const QString sample = QStringLiteral("OK 0123456789");
            const int regular = Ink(qt::ToQFont(Face(c.name, c.height, c.style & ~fsBold)), sample);
            EXPECT_GE(Ink(f, sample), regular * 5 / 4) << "no heavier than the regular face's " << regular;
        }
    }
}

// --- the places -----------------------------------------------------------------------------------

struct Overrun {
    std::string language, control, text;
    bool operator<(const Overrun& o) const {
        return std::tie(language, control, text) < std::tie(o.language, o.control, o.text);
    }
};

// Measures texts as the backend's widgets lay them out, and collects those that do not fit.
class TextFit : public QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        if (HasFatalFailure()) return;
        push_ = std::make_unique<QPushButton>();
        tool_ = std::make_unique<QToolButton>();
        check_ = std::make_unique<QCheckBox>();
    }

    // Lays out every shown text of a window and notes each that does not fit its place.
    void Check(const TForm& form, const std::string& language) {
        const QRect client(0, 0, form.ClientWidth(), form.ClientHeight());
        Shown shown;
        for (const TControl* c : form.Controls()) {
            if (!c->Visible()) continue;
            const QRect r = Drawn(c);
            if (!r.isEmpty() && client.intersects(r)) shown.emplace_back(c, r);
        }
        for (const auto& [c, r] : shown) {
            const std::optional<Fit> fit = FitOf(c, r, shown, client);
            if (!fit || (fit->needs.width() <= fit->has.width() && fit->needs.height() <= fit->has.height()))
                continue;
            std::ostringstream why;
            why << "needs " << fit->needs.width() << " x " << fit->needs.height() << " px, has " << fit->has.width()
                << " x " << fit->has.height() << " (" << fit->place << ")";
            found_.emplace(Overrun{language, c->Name, c->Caption()}, why.str());
        }
    }

    // Names every text of the window that did not fit.
    void Report(const std::string& window) {
        std::ostringstream overruns;
        for (const auto& [o, why] : found_)
            overruns << "\n  " << o.language << ", " << o.control << " \"" << o.text << "\": " << why;
        EXPECT_TRUE(found_.empty()) << window << ": texts that do not fit their place:" << overruns.str();
    }

private:
    using Shown = std::vector<std::pair<const TControl*, QRect>>;
    struct Fit {
        QSize needs, has;
        std::string place;
    };

    // What a control's caption needs and the place it has; nothing for a control without one.
    std::optional<Fit> FitOf(const TControl* c, QRect r, const Shown& shown, QRect client) {
        if (c->Caption().empty()) return std::nullopt;
        switch (c->Kind()) {
        case ControlKind::Button:
        case ControlKind::SpeedButton:
        case ControlKind::CheckBox:
            return ButtonFit(c);
        case ControlKind::Label:
            break;
        default:
            return std::nullopt;
        }
        // A fixed-size label keeps its text within its own size, wrapped at its width if it wraps.
        if (c->WordWrap || !c->AutoSize) return Fit{LabelText(c), QSize(c->Width(), c->Height()), "its own size"};
        // An auto-sized one may run up to the next control to the right on its row, or the edge.
        Fit fit{r.size(), QSize(client.right() + 1 - r.left(), r.height()), "the window's edge"};
        for (const auto& [other, o] : shown)
            if (o.left() > r.left() && o.left() - r.left() < fit.has.width() && o.top() <= r.bottom() &&
                r.top() <= o.bottom()) {
                fit.has.setWidth(o.left() - r.left());
                fit.place = other->Name + " at " + std::to_string(o.left());
            }
        return fit;
    }
    QRect Drawn(const TControl* c) {
        QRect r(c->Left(), c->Top(), c->Width(), c->Height());
        if (c->Kind() == ControlKind::Label && c->AutoSize) {
            // A caption drawn smaller than its design size stands lower in its place.
            const QString caption = qt::ToQ(c->Caption());
            r.setSize(LabelText(c) + QSize(0, qt::BaselineDrop(c, qt::LabelFont(c, caption))));
        }
        return r;
    }
    QSize LabelText(const TControl* c) {
        const QString caption = qt::ToQ(c->Caption());
        return qt::LabelWidget::TextSize(qt::LabelFont(c, caption), caption, c->WordWrap, c->Width());
    }
    // A button's caption and the part of the button the skin leaves for it.
    Fit ButtonFit(const TControl* c) {
        const bool box = c->Kind() == ControlKind::CheckBox;
        QAbstractButton* b = box ? static_cast<QAbstractButton*>(check_.get())
                             : c->Kind() == ControlKind::SpeedButton ? static_cast<QAbstractButton*>(tool_.get())
                                                                     : static_cast<QAbstractButton*>(push_.get());
        b->setFont(qt::ToQFont(c->Font()));
        b->setText(qt::ToQ(c->Caption()));
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.rect = QRect(0, 0, c->Width(), c->Height());
        const auto contents = box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
        return Fit{b->fontMetrics().size(Qt::TextShowMnemonic, b->text()),
                   b->style()->subElementRect(contents, &opt, b).size(), "inside the button"};
    }

    std::unique_ptr<QPushButton> push_;
    std::unique_ptr<QToolButton> tool_;
    std::unique_ptr<QCheckBox> check_;
    std::map<Overrun, std::string> found_;
};

TEST_F(TextFit, MainWindowInEveryLanguageOnEveryPage) {
    fit::WalkMainWindow([&](const TForm& form, const std::string& language) { Check(form, language); });
    Report("main window");
}

TEST_F(TextFit, InstallerWindowBeforeAndWhileInstalling) {
    fit::WalkInstaller([&](const TForm& form) { Check(form, "English"); });
    Report("installer");
}

}  // namespace
