// Inside the Qt backend: the windows of forms, the peers of controls and the widgets that draw
// labels, pictures and the Flash stand-in.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vcl/forms.h"
#include "vcl/messaging.h"
#include "vcl/qt/qt_backend.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QMessageBox;
class QSocketNotifier;
class QSystemTrayIcon;
class QWebEngineView;

namespace vcl::qt {

class ControlPeer;
class FormWindow;

// --- conversions ------------------------------------------------------------------------------

QColor ToQColor(TColor c);
QString ToQ(const String& s);
String FromQ(const QString& s);
// The installed family that stands in for a Windows font name.
QString FontFamily(const String& name);
int PointsToPixels(int points);
QFont MakeQFont(const String& name, int pixelSize, TFontStyles style);
QFont ToQFont(const TFont& f);
// A caption as a label or button lays it out: every CR LF or CR a line break.
QString CaptionText(const TControl* c);
// The font a label draws its caption in: its own, except that
// - an auto-sized single-line caption that would run into a shown control beside it on its row
//   steps down to the raster face's next smaller strike;
// - a fixed single-line label drawn by a stand-in face (a size the design's face lacks) narrows
//   it a little to keep the caption inside the label, as the design's face did.
QFont LabelFont(const TControl* c, const QString& caption);
// How far below its top a label draws its text in this font: as far as it takes for the text
// to stand on the baseline its design font gives it.
int BaselineDrop(const TControl* c, const QFont& drawn);
// Whether a label's font depends on the controls beside it (see LabelFont).
bool StepsDownBeside(const TControl* c);
// Whether a label's own text, laid at its place, runs into a control's place on its row.
bool RunsInto(const QRect& text, const QRect& place);
// The place a control takes as the neighbour of such a label: its rectangle, an auto-sized
// label's text in its own font; empty for an auto-sized label without a caption.
QRect PlaceBeside(const TControl* c);
// A 0xAARRGGBB raster as an image; opaque pictures ignore the alpha byte. Null for a raster
// without pixels; std::bad_alloc where there is no memory for the image.
QImage ToQImage(const TRaster& r, bool opaque);
// A frame of a picture as the screen draws it, the same way.
QPixmap ToQPixmap(const TGraphic& g, const TRaster& frame);
// What the embedded browser loads for an address: a local path becomes a file address, an
// empty one the blank page.
QUrl BrowserUrl(const String& address);
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
// The MK_* key flags of a Windows mouse message.
uintptr_t KeyFlagsOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
// MAKELPARAM(x, y): two 16-bit words in a zero-extended 32-bit value.
intptr_t PackPoint(int x, int y);
// Brings a button's caption, font and colours onto its Qt button, over the skin; its glyph
// stays as it is.
void DressButton(QAbstractButton* b, const TControl* button);

// --- the skin (qt_skin.cpp) -------------------------------------------------------------------

const char* SkinStyleSheet();
// The contrast of two colours (WCAG 2, from their relative luminance): from 1 for the same
// colour to 21 for black on white.
double Contrast(QColor a, QColor b);
// A button's property that picks the skin's face family; "light" for the light one.
inline constexpr char kFacesProperty[] = "skinFaces";
// Whether a button's caption in this colour takes the skin's light faces: it reads better on
// them, in every state of the button, than on the dark ones.
bool TakesLightFaces(QColor caption);
// The skin's colours that controls without colours of their own take.
inline constexpr unsigned kSkinText = 0xE6E6E6, kSkinBase = 0x26282B;
// A list and a check box that draw the arrow on the list's button and the tick in a ticked
// box, which the skin's style sheet leaves to them.
QComboBox* NewSkinComboBox(QWidget* parent);
QCheckBox* NewSkinCheckBox(QWidget* parent);

// --- the backend's state -----------------------------------------------------------------------

// The window manager frames a window after it is shown, and may change the frame later: it
// reparents the window and sets _NET_FRAME_EXTENTS without moving its client area, so Qt tells
// the widgets nothing. This watch has every window look at its frame again after such a change.
class FrameWatch : public QAbstractNativeEventFilter {
public:
    explicit FrameWatch(QtBackend::Impl* backend) : backend_(backend) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QtBackend::Impl* backend_;
    bool pending_ = false;
};

struct QtBackend::Impl {
    std::unique_ptr<QApplication> app;
    std::vector<ControlPeer*> dirty;
    bool flushing = false;
    std::vector<QEventLoop*> loops;  // nested modal loops, innermost last
    std::vector<QPointer<QMessageBox>> boxes;
    std::vector<FormWindow*> windows;
    std::vector<TTimer*> timers;
    QSystemTrayIcon* tray = nullptr;
    std::unique_ptr<FrameWatch> frameWatch;  // from the first window on

    void MarkDirty(ControlPeer* p);
    void Forget(ControlPeer* p);
    // Applies the changed controls under the application's guard; every flush goes through here.
    void Flush();
    // Applies the changed controls; raises the first error of a control that could not be applied.
    void ApplyChanged();
    FormWindow* WindowFor(const TForm* f) const;
    FormWindow* EnsureWindow(TForm* f);
    QWidget* DialogParent() const;
};

// Runs one user event of the component model under the application's guard.
void DispatchEvent(const std::function<void()>& event);
// An error raised where no box may open (inside a paint) gets its box through the guard once the
// loop comes to it.
void ShowErrorLater(std::exception_ptr error) noexcept;

// --- forms ----------------------------------------------------------------------------------------

class FormWindow : public QWidget {
public:
    FormWindow(QtBackend::Impl* backend, TForm* form);
    ~FormWindow() override;

    // Gives every control of the form a peer (widgets follow when they are needed).
    void AdoptControls();
    void ApplyForm();
    // Puts a peer's widget at its place in the stacking order.
    void Restack(ControlPeer* p);
    void RemovePeer(ControlPeer* p);
    // A control came, went or moved beside labels (was and now: its places before and after):
    // the labels to its left measure their captions again.
    void RemeasureBeside(const ControlPeer* changed, QRect was, QRect now);
    TFrameExtents Frame() const;
    // Takes the frame the window manager reports; true when it is new.
    bool UpdateFrame();
    // Follows where the window is: a new frame re-places it at the form's outer position;
    // a move by the user or the window manager moves the form.
    void SyncPosition();
    void OpenEndpoint();
    // Runs f once the window's first paint is on the screen (at once when it already is).
    void AfterFirstPaint(std::function<void()> f);

    QtBackend::Impl* backend;
    TForm* form;
    std::vector<ControlPeer*> peers;  // stacking order: graphic controls, then windowed ones
    QEventLoop* modalLoop = nullptr;
    bool syncing = false;  // the form is being told where the window manager put us

protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool applying_ = false;
    Qt::WindowFlags flags_;
    QSize client_;
    bool frameKnown_ = false;
    TFrameExtents frame_;
    std::unique_ptr<MessageEndpoint> endpoint_;
    QSocketNotifier* notifier_ = nullptr;
    bool painted_ = false;       // the first paint has begun
    bool firstPaintDone_ = false;
    std::vector<std::function<void()>> afterFirstPaint_;
};

// --- controls --------------------------------------------------------------------------------------

class ControlPeer : public QObject {
public:
    ControlPeer(QtBackend::Impl* backend, FormWindow* window, TControl* control);
    ~ControlPeer() override;

    // Creates the widget when it is needed and brings every property onto it.
    void Apply();
    void Navigate();
    // The control's rectangle as drawn (auto-sized labels and pictures take their content's size;
    // a label's caption, font and drop as CaptionText, LabelFont and BaselineDrop give them).
    QRect DrawnRect(const QString& caption, const QFont& font, int drop) const;

    // The control is gone: labels beside its last place measure their captions again.
    void Forgotten();
    // The place the control took beside labels when last applied (empty while hidden).
    QRect Beside() const { return beside_; }

    QtBackend::Impl* backend;
    FormWindow* window;
    TControl* control;  // nullptr once the control is gone
    QPointer<QWidget> widget;
    bool dirty = false;
    int order = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Create();
    void Watch(QObject* o);
    void ApplyLabel(const QString& caption, const QFont& font, int drop);
    void ApplyImage();
    void ApplyEdit();
    void ApplyLines();
    // A button's glyph; its caption, font and colours are DressButton's.
    void ApplyGlyph();
    void ApplyCheckBox();
    void ApplyComboBox();
    void ApplyBrowser();
    void ApplyFlash();
    void TakeUserText();
    bool Mouse(QObject* watched, QEvent* event);
    bool IsText() const;
    // The control is its form's active control.
    bool HoldsFocus() const;

    bool applying_ = false;
    QRect beside_;  // see Beside()
    // Lines already in the widget (memos and rich edits).
    int syncedLines_ = 0;
    bool linesBroken_ = false;  // the widget's text may not be the lines up to syncedLines_
    uint64_t syncedClears_ = 0;
    String lastLine_;
    TTextAttributes lastAttrs_;
    uint64_t syncedPageDowns_ = 0;
    int syncedNavigations_ = 0;
    uint64_t syncedGlyph_ = ~uint64_t{0};
    bool leftDown_ = false;
    // The buttons held went down on a text control that did not keep the focus.
    bool passive_ = false;
};

// --- widgets that draw themselves -------------------------------------------------------------------

class LabelWidget : public QWidget {
public:
    explicit LabelWidget(QWidget* parent);
    // drop: the rows above the text (see BaselineDrop).
    void Set(const QString& text, const QFont& font, int drop, QColor color, std::optional<QColor> background,
             bool wordWrap, bool enabled);
    const QString& Text() const { return text_; }
    QColor TextColor() const { return color_; }
    // The size of the text, wrapped at width when wordWrap is on.
    QSize TextSize(int width) const;
    static QSize TextSize(const QFont& font, const QString& text, bool wordWrap, int width);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // How a label lays its text out.
    static int Flags(bool wordWrap);
    QString text_;
    int drop_ = 0;
    QColor color_;
    std::optional<QColor> background_;
    bool wordWrap_ = false;
    bool enabled_ = true;
};

class ImageWidget : public QWidget {
public:
    explicit ImageWidget(QWidget* parent);
    // Takes the picture and its layout from the control; decodes lazily when painted.
    void Set(const TImage* image);
    // The picture cannot be drawn (no memory for it): blank, and tried again at the next Set.
    void Failed();
    int Frame() const { return frame_; }
    int FrameCount() const { return static_cast<int>(frames_.size()); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Load();
    // Shows nothing: the picture is loaded at the next paint, or, failed, not until the next Set.
    void Drop(bool failed);
    void Animate();
    QRect Target(QSize picture) const;
    const TImage* image_ = nullptr;
    uint64_t generation_ = ~uint64_t{0};
    bool loaded_ = false;
    bool failed_ = false;  // the last load raised
    std::shared_ptr<TGraphic> graphic_;
    std::vector<QPixmap> frames_;
    int frame_ = 0;
    QTimer animation_;
    bool stretch_ = false, center_ = false, proportional_ = false;
};

// Stand-in of the Flash player: a quiet placeholder that hands raw mouse messages, in the
// Windows numbering, to the control's WndProc.
class FlashWidget : public QWidget {
public:
    FlashWidget(QWidget* parent, TShockwaveFlash* flash);
    void SetMovie(const QString& movie);
    const QString& MovieName() const { return movie_; }
    TShockwaveFlash* flash;  // nullptr once the control is gone

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Send(unsigned msg, uintptr_t wParam, intptr_t lParam);
    void Leave();
    QString movie_;
    bool inside_ = false;
};

// The embedded browser's host: keeps the control's place; the view inside shows or hides
// the document. The engine behind the view starts once the window's first paint is on the
// screen; an address given before waits for it.
class BrowserHost : public QWidget {
public:
    explicit BrowserHost(FormWindow* window);
    // An address was given (loaded, or waiting for the engine).
    bool Requested() const { return view_ || pending_; }
    void SetDocumentVisible(bool v);
    void Load(const QUrl& url);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void StartEngine();
    QWebEngineView* view_ = nullptr;
    std::optional<QUrl> pending_;
    bool documentVisible_ = true;
};

}  // namespace vcl::qt
