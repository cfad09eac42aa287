// Conversions between the component model's values and Qt's, and the skin.
#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>

#include "vcl/qt/qt_internal.h"

namespace vcl::qt {

QColor ToQColor(TColor c) {
    const auto v = static_cast<uint32_t>(ColorToRGB(c));
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

QString ToQ(const String& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

String FromQ(const QString& s) { return s.toUtf8().toStdString(); }

QString FontFamily(const String& name) {
    // The Windows faces the programs name are not installed here. DejaVu Sans takes their
    // place; its condensed cut, where installed, keeps captions near the widths the windows'
    // designs were made for.
    static const QString fallback = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* f : {"DejaVu Sans Condensed", "DejaVu Sans"})
            if (families.contains(QLatin1String(f))) return QString::fromLatin1(f);
        return QStringLiteral("Sans Serif");
    }();
    if (name.empty() || name == "MS Sans Serif" || name == "Comic Sans MS" || name == "Tahoma" ||
        name == "Arial" || name == "Verdana")
        return fallback;
    return ToQ(name);
}

int PointsToPixels(int points) { return (points * 96 + 36) / 72; }

QFont MakeQFont(const String& name, int pixelSize, TFontStyles style) {
    QFont f(FontFamily(name));
    f.setPixelSize(pixelSize > 0 ? pixelSize : 11);
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    return f;
}

QFont ToQFont(const TFont& f) {
    // A negative height is the character height; a positive one the cell height, of which
    // the characters take about four fifths.
    const int px = f.Height < 0 ? -f.Height : (f.Height * 4 + 2) / 5;
    return MakeQFont(f.Name, px, f.Style);
}

QImage ToQImage(const TRaster& r, bool opaque) {
    if (r.Width <= 0 || r.Height <= 0 ||
        r.Pixels.size() < static_cast<size_t>(r.Width) * static_cast<size_t>(r.Height))
        return QImage();
    if (opaque) {
        QImage img(r.Width, r.Height, QImage::Format_RGB32);
        for (int y = 0; y < r.Height; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
            const uint32_t* src = r.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(r.Width);
            for (int x = 0; x < r.Width; ++x) line[x] = src[x] | 0xFF000000u;
        }
        return img;
    }
    const QImage view(reinterpret_cast<const uchar*>(r.Pixels.data()), r.Width, r.Height, r.Width * 4,
                      QImage::Format_ARGB32);
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // a deep copy
}

QUrl BrowserUrl(const String& address) {
    if (address.empty()) return QUrl(QStringLiteral("about:blank"));
    const QString a = ToQ(address);
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (a.startsWith('/') || a.startsWith('\\')) return QUrl::fromLocalFile(ToQ(NativePath(address)));
    if (scheme.match(a).hasMatch()) return QUrl(a);
    if (FileExists(address)) return QUrl::fromLocalFile(ToQ(ExpandFileName(address)));
    return QUrl::fromUserInput(a);
}

TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

uintptr_t KeyFlagsOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    uintptr_t k = 0;
    if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
    if (buttons & Qt::RightButton) k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
    if (mods & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

intptr_t PackPoint(int x, int y) {
    const uint32_t packed = (static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF);
    return static_cast<intptr_t>(packed);
}

const char* SkinStyleSheet() {
    // Dark and quiet: grey faces, light text, one muted blue for focus and selection.
    return R"css(
QPushButton, QToolButton {
    background-color: #3a3d42; color: #e6e6e6;
    border: 1px solid #55595f; border-radius: 3px; padding: 2px 8px;
}
QPushButton:hover, QToolButton:hover { background-color: #454950; }
QPushButton:pressed, QToolButton:pressed { background-color: #2a2c30; border-color: #6d7278; }
QPushButton:focus { border-color: #7a9cc6; }
QPushButton:disabled, QToolButton:disabled { color: #7d8085; background-color: #33363a; }
QLineEdit, QPlainTextEdit, QTextEdit {
    background-color: #26282b; color: #e6e6e6; border: 1px solid #4a4d52;
    selection-background-color: #4d6a8f; selection-color: #ffffff;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: #7a9cc6; }
QLineEdit:disabled { color: #7d8085; }
QComboBox {
    background-color: #26282b; color: #e6e6e6; border: 1px solid #4a4d52;
    border-radius: 2px; padding: 1px 6px;
}
QComboBox:focus { border-color: #7a9cc6; }
QComboBox::drop-down { border: none; width: 16px; }
QComboBox::down-arrow {
    width: 0; height: 0; border-left: 4px solid transparent; border-right: 4px solid transparent;
    border-top: 5px solid #b8bcc2;
}
QComboBox QAbstractItemView {
    background-color: #26282b; color: #e6e6e6; border: 1px solid #4a4d52;
    selection-background-color: #4d6a8f;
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
)css";
}

}  // namespace vcl::qt
