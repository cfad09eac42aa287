// The skin: its style sheet, the button faces and the contrast rule that picks them for a
// caption's colour, and the marks a style sheet cannot draw without picture files, the arrow on a
// list's button and the tick in a ticked box, which the widgets draw over what the sheet drew.
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

#include "vcl/qt/qt_internal.h"

namespace vcl::qt {

namespace {

// Relative luminance: how light a colour looks, from 0 for black to 1 for white.
double Luminance(QColor c) {
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

}  // namespace

double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// A button's faces at rest, under the pointer and pressed. The dark family carries the skin's
// light text; the light one carries captions in dark colours of their own: the recognised
// number's green, red and black read on each of its faces at 3 : 1 or more.
struct ButtonFaces {
    QRgb rest, hover, pressed;
    double Least(QColor caption) const {
        return std::min({Contrast(caption, QColor(rest)), Contrast(caption, QColor(hover)),
                         Contrast(caption, QColor(pressed))});
    }
};
constexpr ButtonFaces kDarkFaces{0x3A3D42, 0x454950, 0x2A2C30};
constexpr ButtonFaces kLightFaces{0xE8EBF0, 0xF4F6F9, 0xDFE3E9};

}  // namespace

bool TakesLightFaces(QColor caption) { return kLightFaces.Least(caption) > kDarkFaces.Least(caption); }

const char* SkinStyleSheet() {
    // Dark and quiet: grey faces, light text, one muted blue for focus and selection. The
    // current row of an open list takes that blue, with its text in the skin's base colour:
    // 5.2 : 1 against the other rows and for its text. (The list draws its rows in the colours
    // of the box, not of the view.)
    static const QByteArray sheet = [] {
        const auto hex = [](QRgb c) { return QColor(c).name(); };
        return QStringLiteral(R"css(
QPushButton, QToolButton {
    background-color: %1; color: #e6e6e6;
    border: 1px solid #55595f; border-radius: 3px; padding: 2px 8px;
}
QPushButton:hover, QToolButton:hover { background-color: %2; }
QPushButton:pressed, QToolButton:pressed { background-color: %3; border-color: #6d7278; }
QPushButton:focus { border-color: #7a9cc6; }
QPushButton:disabled, QToolButton:disabled { color: #7d8085; background-color: #33363a; }
QPushButton[%7="light"], QToolButton[%7="light"] { background-color: %4; }
QPushButton[%7="light"]:hover, QToolButton[%7="light"]:hover { background-color: %5; }
QPushButton[%7="light"]:pressed, QToolButton[%7="light"]:pressed { background-color: %6; }
QLineEdit, QPlainTextEdit, QTextEdit {
    background-color: #26282b; color: #e6e6e6; border: 1px solid #4a4d52;
    selection-background-color: #4d6a8f; selection-color: #ffffff;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: #7a9cc6; }
QLineEdit:disabled { color: #7d8085; }
QComboBox {
    background-color: #26282b; color: #e6e6e6; border: 1px solid #4a4d52;
    border-radius: 2px; padding: 1px 6px;
    selection-background-color: #7a9cc6; selection-color: #26282b;
}
QComboBox:focus { border-color: #7a9cc6; }
/* The arrow on this button and the tick in a ticked box are drawn by the widgets themselves. */
QComboBox::drop-down { border: none; width: 16px; }
QComboBox QAbstractItemView {
    background-color: #26282b; color: #e6e6e6; border: 1px solid #4a4d52;
    selection-background-color: #7a9cc6; selection-color: #26282b;
}
QCheckBox { spacing: 6px; }
QCheckBox::indicator {
    width: 11px; height: 11px; border: 1px solid #6a6e74; border-radius: 2px;
    background-color: #26282b;
}
QCheckBox::indicator:checked { background-color: #7a9cc6; border-color: #9ab6d8; }
QCheckBox::indicator:disabled { background-color: #33363a; border-color: #4a4d52; }
QMessageBox { background-color: #2d2f33; }
QMessageBox QLabel { color: #e6e6e6; }
QMessageBox QPushButton { min-width: 72px; }
QToolTip { background-color: #33363a; color: #e6e6e6; border: 1px solid #55595f; }
QScrollBar:vertical { background: #26282b; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #4a4d52; min-height: 16px; border-radius: 4px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar:horizontal { background: #26282b; height: 10px; margin: 0; }
QScrollBar::handle:horizontal { background: #4a4d52; min-width: 16px; border-radius: 4px; }
)css")
            .arg(hex(kDarkFaces.rest), hex(kDarkFaces.hover), hex(kDarkFaces.pressed), hex(kLightFaces.rest),
                 hex(kLightFaces.hover), hex(kLightFaces.pressed), QString::fromLatin1(kFacesProperty))
            .toUtf8();
    }();
    return sheet.constData();
}

namespace {

// Cut in the skin's base colour into the ticked square's blue; light on the dark square of a
// disabled box.
constexpr QRgb kTick = kSkinBase, kDisabledTick = 0xA0A4AA;

class SkinComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* e) override {
        QComboBox::paintEvent(e);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        const QRect button = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
        if (button.width() < 9) return;
        // A filled triangle 9 pixels wide and 5 high, in the colour of the list's text, which
        // reads on its face whatever colour that is.
        QPainter p(this);
        const QColor colour = opt.palette.color(QPalette::ButtonText);
        const int left = button.center().x() - 4, top = button.center().y() - 2;
        for (int row = 0; row < 5; ++row) p.fillRect(left + row, top + row, 9 - 2 * row, 1, colour);
    }
};

class SkinCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* e) override {
        QCheckBox::paintEvent(e);
        if (checkState() != Qt::Checked) return;
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QRectF square = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
        const double s = square.width();
        auto at = [&](double x, double y) { return square.topLeft() + QPointF(x * s, y * s); };
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(isEnabled() ? kTick : kDisabledTick), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {at(0.25, 0.5), at(0.43, 0.7), at(0.76, 0.3)};
        p.drawPolyline(tick, 3);
    }
};

}  // namespace

QComboBox* NewSkinComboBox(QWidget* parent) { return new SkinComboBox(parent); }
QCheckBox* NewSkinCheckBox(QWidget* parent) { return new SkinCheckBox(parent); }

}  // namespace vcl::qt
