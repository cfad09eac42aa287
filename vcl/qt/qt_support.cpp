// Conversions between the component model's values and Qt's, and the fonts that stand in for the
// design's.
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "vcl/qt/qt_internal.h"

namespace vcl::qt {

QColor ToQColor(TColor c) {
    const auto v = static_cast<uint32_t>(ColorToRGB(c));
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

QString ToQ(const String& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

String FromQ(const QString& s) { return s.toUtf8().toStdString(); }

// --- fonts ---------------------------------------------------------------------------------------
//
// The programs name "MS Sans Serif" and "Comic Sans MS". Debian's fonts-wine ships a metric-
// compatible "MS Sans Serif" (bitmap strikes of its 8, 10 and 12 point sizes) and Tahoma.
// Debian's fontconfig rejects bitmap faces, so the application loads them itself. A Windows
// font height of -n asks for characters n pixels high, the em; so does a Qt pixel size of n.

namespace {

const QString kRasterFace = QStringLiteral("MS Sans Serif");

// A font file laid out otherwise than these readers expect.
struct BadFont {};

const char* At(const QByteArray& d, qsizetype at, qsizetype n) {
    if (at < 0 || n < 0 || at > d.size() - n) throw BadFont{};
    return d.constData() + at;
}
uint32_t U8(const QByteArray& d, qsizetype at) { return static_cast<uchar>(*At(d, at, 1)); }
uint32_t U16(const QByteArray& d, qsizetype at) { return qFromBigEndian<quint16>(At(d, at, 2)); }
uint32_t U32(const QByteArray& d, qsizetype at) { return qFromBigEndian<quint32>(At(d, at, 4)); }
void Set8(QByteArray& d, qsizetype at, uint32_t v) {
    At(d, at, 1);
    d[at] = static_cast<char>(v);
}
void Set16(QByteArray& d, qsizetype at, uint32_t v) {
    At(d, at, 2);
    qToBigEndian(static_cast<quint16>(v), d.data() + at);
}
void Set32(QByteArray& d, qsizetype at, uint32_t v) {
    At(d, at, 4);
    qToBigEndian(static_cast<quint32>(v), d.data() + at);
}

// The place of a table's entry in the file's table directory.
qsizetype TableEntry(const QByteArray& font, const char* tag) {
    for (uint32_t i = 0, n = U16(font, 4); i < n; ++i)
        if (std::memcmp(At(font, 12 + 16 * i, 4), tag, 4) == 0) return 12 + 16 * i;
    throw BadFont{};
}

QByteArray Table(const QByteArray& font, qsizetype entry) {
    const uint32_t length = U32(font, entry + 12);
    return QByteArray(At(font, U32(font, entry + 8), length), length);
}

// The file with some tables replaced, laid out anew (FreeType and fontconfig do not check the
// tables' checksums).
QByteArray Rebuilt(const QByteArray& font, const std::map<qsizetype, QByteArray>& replaced) {
    const uint32_t n = U16(font, 4);
    QByteArray out(At(font, 0, 12 + 16 * n), 12 + 16 * n);
    for (uint32_t i = 0; i < n; ++i) {
        const qsizetype entry = 12 + 16 * i;
        const auto r = replaced.find(entry);
        const QByteArray table = r != replaced.end() ? r->second : Table(font, entry);
        while (out.size() % 4) out += '\0';
        Set32(out, entry + 8, static_cast<uint32_t>(out.size()));
        Set32(out, entry + 12, static_cast<uint32_t>(table.size()));
        out += table;
    }
    return out;
}

// A glyph's rows of w bits, packed without padding, each drawn once more one pixel to the right.
QByteArray Smeared(const QByteArray& glyphs, qsizetype from, int w, int h) {
    const char* bits = At(glyphs, from, (w * h + 7) / 8);
    const auto ink = [&](int x, int y) {
        const int i = y * w + x;
        return x >= 0 && x < w && (static_cast<uchar>(bits[i / 8]) & (0x80 >> (i % 8)));
    };
    QByteArray out((h * (w + 1) + 7) / 8, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x <= w; ++x)
            if (ink(x, y) || ink(x - 1, y)) {
                const int i = y * (w + 1) + x;
                out[i / 8] = static_cast<char>(static_cast<uchar>(out[i / 8]) | (0x80 >> (i % 8)));
            }
    return out;
}

// The raster face's bold cut, made as Windows makes it: every character one pixel wider, its
// strokes doubled to the right. Knows the two glyph layouts the face uses (a bitmap with its own
// metrics, or bitmaps of one size sharing theirs); for any other it gives nothing.
QByteArray BoldCut(const QByteArray& font) {
    const qsizetype locEntry = TableEntry(font, "EBLC"), dataEntry = TableEntry(font, "EBDT");
    QByteArray loc = Table(font, locEntry);
    const QByteArray glyphs = Table(font, dataEntry);
    QByteArray data = glyphs.left(4);  // the version
    for (uint32_t s = 0, strikes = U32(loc, 4); s < strikes; ++s) {
        const qsizetype strike = 8 + 48 * s;
        Set8(loc, strike + 18, U8(loc, strike + 18) + 1);  // the widest character
        const uint32_t array = U32(loc, strike);
        for (uint32_t t = 0, ranges = U32(loc, strike + 8); t < ranges; ++t) {
            const qsizetype range = array + 8 * t;
            const int count = static_cast<int>(U16(loc, range + 2)) - static_cast<int>(U16(loc, range)) + 1;
            const qsizetype sub = array + U32(loc, range + 4);
            const uint32_t indexFormat = U16(loc, sub), imageFormat = U16(loc, sub + 2);
            const uint32_t image = U32(loc, sub + 4);
            const auto base = static_cast<uint32_t>(data.size());
            Set32(loc, sub + 4, base);
            if (indexFormat == 1 && imageFormat == 2) {
                for (int g = 0; g < count; ++g) {
                    const uint32_t from = image + U32(loc, sub + 8 + 4 * g);
                    const uint32_t to = image + U32(loc, sub + 12 + 4 * g);
                    Set32(loc, sub + 8 + 4 * g, static_cast<uint32_t>(data.size()) - base);
                    if (to <= from) continue;
                    QByteArray metrics(At(glyphs, from, 5), 5);  // height, width, bearings, advance
                    const int h = static_cast<int>(U8(metrics, 0)), w = static_cast<int>(U8(metrics, 1));
                    Set8(metrics, 1, w + 1);
                    Set8(metrics, 4, U8(metrics, 4) + 1);
                    data += metrics + Smeared(glyphs, from + 5, w, h);
                }
                Set32(loc, sub + 8 + 4 * count, static_cast<uint32_t>(data.size()) - base);
            } else if (indexFormat == 2 && imageFormat == 5) {
                const uint32_t size = U32(loc, sub + 8);
                const int h = static_cast<int>(U8(loc, sub + 12)), w = static_cast<int>(U8(loc, sub + 13));
                for (int g = 0; g < count; ++g) data += Smeared(glyphs, image + static_cast<uint32_t>(g) * size, w, h);
                Set32(loc, sub + 8, static_cast<uint32_t>((h * (w + 1) + 7) / 8));
                Set8(loc, sub + 13, w + 1);
                Set8(loc, sub + 16, U8(loc, sub + 16) + 1);  // the advance
            } else {
                return {};
            }
        }
    }
    // Weight 700 and the style name "Bold", written over the regular one's.
    const qsizetype os2Entry = TableEntry(font, "OS/2"), nameEntry = TableEntry(font, "name");
    QByteArray os2 = Table(font, os2Entry), names = Table(font, nameEntry);
    Set16(os2, 4, 700);
    for (uint32_t i = 0, n = U16(names, 2); i < n; ++i) {
        const qsizetype record = 6 + 12 * i;
        if (U16(names, record + 6) != 2) continue;
        const QByteArray word = U16(names, record) == 1 ? QByteArray("Bold") : QByteArray("\0B\0o\0l\0d", 8);
        if (U16(names, record + 8) < word.size()) return {};
        const qsizetype at = U16(names, 4) + U16(names, record + 10);
        At(names, at, word.size());
        names.replace(at, word.size(), word);
        Set16(names, record + 8, static_cast<uint32_t>(word.size()));
    }
    return Rebuilt(font, {{locEntry, loc}, {dataEntry, data}, {os2Entry, os2}, {nameEntry, names}});
}

// The character heights of the raster face's strikes. A strike's cell holds its characters and an
// internal leading, which in this face equals the descent: the em is the ascent.
std::vector<int> StrikeHeights(const QByteArray& font) {
    const qsizetype loc = U32(font, TableEntry(font, "EBLC") + 8);
    std::vector<int> heights;
    for (uint32_t s = 0, strikes = U32(font, loc + 4); s < strikes; ++s)
        heights.push_back(static_cast<int>(U8(font, loc + 8 + 48 * s + 16)));
    return heights;
}

// The face with one strike first and every strike sized by its em. Qt's font database takes
// only the first size of a bitmap face, so each strike is added as a face of its own; sized by
// the em, a pixel size picks the strike a Windows height does.
QByteArray WithStrikeFirst(QByteArray font, size_t first) {
    const qsizetype loc = U32(font, TableEntry(font, "EBLC") + 8);
    const std::vector<int> heights = StrikeHeights(font);
    for (size_t s = 0; s < heights.size(); ++s) {
        const qsizetype strike = loc + 8 + 48 * static_cast<qsizetype>(s);
        Set8(font, strike + 44, static_cast<uint32_t>(heights[s]));
        Set8(font, strike + 45, static_cast<uint32_t>(heights[s]));
    }
    const QByteArray records(At(font, loc + 8, 48 * static_cast<qsizetype>(heights.size())),
                             48 * static_cast<qsizetype>(heights.size()));
    const qsizetype split = 48 * static_cast<qsizetype>(first);
    font.replace(loc + 8, records.size(), records.mid(split) + records.left(split));
    return font;
}

struct Faces {
    std::vector<int> strikes;  // character heights the raster face has (none when not loaded)
    bool boldStrikes = false;
    QString sans;  // for every other size and face
    bool HasStrike(int px, bool bold) const {
        return (!bold || boldStrikes) && std::find(strikes.begin(), strikes.end(), px) != strikes.end();
    }
};

// Loaded once, at the first font asked for.
const Faces& LoadedFaces() {
    static const Faces faces = [] {
        const QString dir = QStringLiteral("/usr/share/wine/fonts/");
        Faces f;
        QFile raster(dir + QStringLiteral("ms_sans_serif.ttf"));
        if (raster.open(QIODevice::ReadOnly)) {
            std::vector<QByteArray> regular, bold;
            try {
                const QByteArray font = raster.readAll();
                const QByteArray boldFont = BoldCut(font);
                f.strikes = StrikeHeights(font);
                for (size_t s = 0; s < f.strikes.size(); ++s) {
                    regular.push_back(WithStrikeFirst(font, s));
                    if (!boldFont.isEmpty()) bold.push_back(WithStrikeFirst(boldFont, s));
                }
            } catch (const BadFont&) {
                f.strikes.clear();
                regular.clear();
                bold.clear();
            }
            for (const QByteArray& face : regular)
                if (QFontDatabase::addApplicationFontFromData(face) < 0) f.strikes.clear();
            f.boldStrikes = !f.strikes.empty() && !bold.empty();
            for (const QByteArray& face : bold)
                if (QFontDatabase::addApplicationFontFromData(face) < 0) f.boldStrikes = false;
        }
        // Only the regular Tahoma: the package's bold one has the regular outlines under wider
        // advances, so a size drawn from its outlines looks regular. Asked for bold, the
        // engine emboldens the regular outlines instead.
        if (QFontDatabase::addApplicationFont(dir + QStringLiteral("tahoma.ttf")) >= 0) {
            f.sans = QStringLiteral("Tahoma");
        } else {
            // Without the package: DejaVu Sans, condensed where installed.
            const QStringList families = QFontDatabase::families();
            f.sans = QStringLiteral("Sans Serif");
            for (const char* name : {"DejaVu Sans Condensed", "DejaVu Sans"})
                if (families.contains(QLatin1String(name))) {
                    f.sans = QString::fromLatin1(name);
                    break;
                }
        }
        return f;
    }();
    return faces;
}

}  // namespace

QString FontFamily(const String& name) {
    const Faces& faces = LoadedFaces();
    if (name.empty() || name == "MS Sans Serif") return faces.strikes.empty() ? faces.sans : kRasterFace;
    if (name == "Comic Sans MS" || name == "Tahoma") return faces.sans;
    return ToQ(name);
}

int PointsToPixels(int points) { return (points * 96 + 36) / 72; }

QFont MakeQFont(const String& name, int pixelSize, TFontStyles style) {
    const int px = pixelSize > 0 ? pixelSize : 11;
    QString family = FontFamily(name);
    // The raster face draws only the sizes it has strikes for; Tahoma draws the others.
    if (family == kRasterFace && !LoadedFaces().HasStrike(px, style & fsBold)) family = LoadedFaces().sans;
    QFont f(family);
    f.setPixelSize(px);
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    return f;
}

QFont ToQFont(const TFont& f) {
    // A negative height is the character height; a positive one the cell height, of which the
    // characters take about 82 hundredths (so in Tahoma and in the raster face's strikes).
    const int px = f.Height < 0 ? -f.Height : (f.Height * 82 + 50) / 100;
    return MakeQFont(f.Name, px, f.Style);
}

QString CaptionText(const TControl* c) {
    QString s = ToQ(c->Caption());
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace('\r', '\n');
    return s;
}

namespace {

// The raster face's strike next below a character height, or 0 when there is none.
int SmallerStrike(int px, bool bold) {
    const Faces& faces = LoadedFaces();
    int smaller = 0;
    if (bold && !faces.boldStrikes) return smaller;
    for (int s : faces.strikes)
        if (s < px && s > smaller) smaller = s;
    return smaller;
}

}  // namespace

QRect PlaceBeside(const TControl* c) {
    const QRect r(c->Left(), c->Top(), c->Width(), c->Height());
    if (c->Kind() != ControlKind::Label || !c->AutoSize) return r;
    const QString text = CaptionText(c);
    if (text.isEmpty()) return QRect();
    return QRect(r.topLeft(), LabelWidget::TextSize(ToQFont(c->Font()), text, c->WordWrap, c->Width()));
}

bool StepsDownBeside(const TControl* c) {
    return c->Kind() == ControlKind::Label && c->AutoSize && !c->WordWrap;
}

bool RunsInto(const QRect& text, const QRect& place) {
    return !place.isEmpty() && place.left() > text.left() && place.left() <= text.right() &&
           place.top() <= text.bottom() && text.top() <= place.bottom();
}

QFont LabelFont(const TControl* c, const QString& caption) {
    QFont f = ToQFont(c->Font());
    const auto width = [&] { return LabelWidget::TextSize(f, caption, false, 0).width(); };
    if (StepsDownBeside(c)) {
        // A shown caption that would run into the control beside it on its row steps down to the
        // raster face's next smaller strike; a face without strikes keeps its size.
        const int smaller = f.family() == kRasterFace ? SmallerStrike(f.pixelSize(), f.bold()) : 0;
        const TForm* form = c->Form();
        if (!smaller || !form || caption.isEmpty() || !c->Visible()) return f;
        const QRect client(0, 0, form->ClientWidth(), form->ClientHeight());
        const QRect text(QPoint(c->Left(), c->Top()), LabelWidget::TextSize(f, caption, false, 0));
        for (const TControl* o : form->Controls()) {
            // Only a control that starts inside the text is measured.
            if (o == c || !o->Visible() || o->Left() <= text.left() || o->Left() > text.right()) continue;
            const QRect r = PlaceBeside(o);
            if (r.intersects(client) && RunsInto(text, r)) return MakeQFont(c->Font().Name, smaller, c->Font().Style);
        }
        return f;
    }
    const bool standIn = FontFamily(c->Font().Name) == kRasterFace && f.family() != kRasterFace;
    if (!standIn || c->WordWrap) return f;
    // Tahoma draws a size the raster face has no strike for. The design measured its captions in
    // the raster face; where Tahoma runs a little wider, the caption is narrowed to its label
    // rather than cut. A caption that would need more is cut like any other.
    if (width() <= c->Width()) return f;
    for (int stretch = 99; stretch >= 90; --stretch) {
        f.setStretch(stretch);
        if (width() <= c->Width()) return f;
    }
    f.setStretch(QFont::Unstretched);
    return f;
}

int BaselineDrop(const TControl* c, const QFont& drawn) {
    // A caption drawn smaller than its design size keeps the line it stands on there.
    const QFont design = ToQFont(c->Font());
    if (drawn.pixelSize() >= design.pixelSize()) return 0;
    return std::max(QFontMetrics(design).ascent() - QFontMetrics(drawn).ascent(), 0);
}

QImage ToQImage(const TRaster& r, bool opaque) {
    if (r.Width <= 0 || r.Height <= 0 ||
        r.Pixels.size() < static_cast<size_t>(r.Width) * static_cast<size_t>(r.Height))
        return QImage();
    QImage img;
    if (opaque) {
        img = QImage(r.Width, r.Height, QImage::Format_RGB32);
        if (!img.isNull())
            for (int y = 0; y < r.Height; ++y) {
                auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
                const uint32_t* src = r.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(r.Width);
                for (int x = 0; x < r.Width; ++x) line[x] = src[x] | 0xFF000000u;
            }
    } else {
        const QImage view(reinterpret_cast<const uchar*>(r.Pixels.data()), r.Width, r.Height, r.Width * 4,
                          QImage::Format_ARGB32);
        img = view.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // a deep copy
    }
    // Qt answers an image it found no memory for with a null one.
    if (img.isNull()) throw std::bad_alloc();
    return img;
}

QPixmap ToQPixmap(const TGraphic& g, const TRaster& frame) {
    const bool opaque = g.kind == TGraphic::Kind::Jpeg || g.kind == TGraphic::Kind::Bitmap;
    QImage img = ToQImage(frame, opaque);
    if (img.isNull()) return QPixmap();
    QPixmap pm = QPixmap::fromImage(std::move(img));
    if (pm.isNull()) throw std::bad_alloc();
    return pm;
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

}  // namespace vcl::qt
