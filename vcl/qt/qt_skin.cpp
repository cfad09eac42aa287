// The marks of the skin that a style sheet cannot draw without picture files: the arrow on a
// list's button and the tick in a ticked box. The widgets draw them over what the sheet drew.
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QStyleOption>

#include "vcl/qt/qt_internal.h"

namespace vcl::qt {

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
