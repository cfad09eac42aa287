// Widgets that draw labels, pictures and the Flash stand-in themselves, and the browser's host.
#include <QFileInfo>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPainter>
#include <QWebEngineView>
#include <QWheelEvent>
#include <utility>

#include "vcl/qt/qt_internal.h"

namespace vcl::qt {

// --- labels -----------------------------------------------------------------------------------------

LabelWidget::LabelWidget(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void LabelWidget::Set(const QString& text, const QFont& font, int drop, QColor color,
                      std::optional<QColor> background, bool wordWrap, bool enabled) {
    if (text == text_ && font == this->font() && drop == drop_ && color == color_ && background == background_ &&
        wordWrap == wordWrap_ && enabled == enabled_)
        return;
    text_ = text;
    setFont(font);
    drop_ = drop;
    color_ = color;
    background_ = background;
    wordWrap_ = wordWrap;
    enabled_ = enabled;
    update();
}

int LabelWidget::Flags(bool wordWrap) {
    // A label shows its caption as it came: an "&" marks no accelerator.
    return Qt::AlignLeft | Qt::AlignTop | (wordWrap ? Qt::TextWordWrap : 0);
}

QSize LabelWidget::TextSize(int width) const { return TextSize(font(), text_, wordWrap_, width); }

QSize LabelWidget::TextSize(const QFont& font, const QString& text, bool wordWrap, int width) {
    const QFontMetrics fm(font);
    if (text.isEmpty()) return QSize(0, fm.height());
    const int w = wordWrap ? std::max(width, 1) : 1 << 20;
    return fm.boundingRect(QRect(0, 0, w, 1 << 20), Flags(wordWrap), text).size();
}

void LabelWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_) p.fillRect(rect(), *background_);
    p.setFont(font());
    p.setPen(enabled_ ? color_ : QColor(128, 128, 128));
    p.drawText(rect().adjusted(0, drop_, 0, 0), Flags(wordWrap_), text_);
}

// --- pictures ---------------------------------------------------------------------------------------

ImageWidget::ImageWidget(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    animation_.setSingleShot(true);
    QObject::connect(&animation_, &QTimer::timeout, this, [this] {
        if (frames_.empty()) return;
        frame_ = (frame_ + 1) % static_cast<int>(frames_.size());
        update();
        Animate();
    });
}

void ImageWidget::Set(const TImage* image) {
    const bool layoutChanged = image->Stretch != stretch_ || image->Center != center_ ||
                               image->Proportional != proportional_;
    image_ = image;
    stretch_ = image->Stretch;
    center_ = image->Center;
    proportional_ = image->Proportional;
    // A picture that could not be drawn is tried again at the control's next change.
    if (image->Picture().Generation() != generation_ || failed_) {
        generation_ = image->Picture().Generation();
        Drop(false);
        update();
    } else if (layoutChanged) {
        update();
    }
}

void ImageWidget::Drop(bool failed) {
    loaded_ = failed;
    failed_ = failed;
    graphic_.reset();
    frames_.clear();
    frame_ = 0;
    animation_.stop();
}

void ImageWidget::Failed() {
    Drop(true);
    update();
}

void ImageWidget::Load() {
    // Only the picture the last flush brought: a newer one waits for the flush that applies it,
    // and is not decoded here when that flush failed to.
    if (image_ && image_->Picture().Generation() != generation_) return;
    // All frames or none: a picture is never shown in part.
    Drop(true);
    std::shared_ptr<TGraphic> graphic = image_ ? image_->Picture().Graphic() : nullptr;
    std::vector<QPixmap> frames;
    if (graphic)
        for (const TRaster& r : graphic->Frames) frames.push_back(ToQPixmap(*graphic, r));
    graphic_ = std::move(graphic);
    frames_ = std::move(frames);
    failed_ = false;
}

void ImageWidget::Animate() {
    if (frames_.size() < 2 || !isVisible()) return;
    int delay = 0;
    if (graphic_ && static_cast<size_t>(frame_) < graphic_->DelaysMs.size())
        delay = graphic_->DelaysMs[static_cast<size_t>(frame_)];
    // Very short delays are played as browsers play them.
    if (delay < 20) delay = 100;
    animation_.start(delay);
}

QRect ImageWidget::Target(QSize picture) const {
    const QSize area = size();
    QSize s = picture;
    const bool larger = picture.width() > area.width() || picture.height() > area.height();
    if (stretch_)
        s = proportional_ ? picture.scaled(area, Qt::KeepAspectRatio) : area;
    else if (proportional_ && larger)
        s = picture.scaled(area, Qt::KeepAspectRatio);
    const QPoint at = center_ ? QPoint((area.width() - s.width()) / 2, (area.height() - s.height()) / 2)
                              : QPoint(0, 0);
    return QRect(at, s);
}

void ImageWidget::paintEvent(QPaintEvent*) {
    // A stored picture is decoded at its first paint, and any picture made ready for the screen,
    // which may fail (no memory for it): it stays blank until the control changes, and the
    // error is not thrown into Qt's loop.
    if (!loaded_) {
        try {
            Load();
        } catch (...) {
            ShowErrorLater(std::current_exception());
        }
    }
    if (frames_.empty()) return;
    const QPixmap& pm = frames_[static_cast<size_t>(frame_)];
    QPainter p(this);
    const QRect target = Target(pm.size());
    if (target.size() != pm.size()) p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, pm);
    if (!animation_.isActive()) Animate();
}

void ImageWidget::showEvent(QShowEvent*) {
    if (loaded_) Animate();
}

void ImageWidget::hideEvent(QHideEvent*) { animation_.stop(); }

// --- the Flash stand-in -----------------------------------------------------------------------------

FlashWidget::FlashWidget(QWidget* parent, TShockwaveFlash* f) : QWidget(parent), flash(f) {
    setMouseTracking(true);
}

void FlashWidget::SetMovie(const QString& movie) {
    QString name = movie;
    name.replace('\\', '/');
    name = QFileInfo(name).fileName();
    if (name == movie_) return;
    movie_ = name;
    update();
}

void FlashWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x1b, 0x1c, 0x1f));
    p.setPen(QColor(0x2c, 0x2e, 0x32));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (movie_.isEmpty()) return;
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(QColor(0x7d, 0x80, 0x85));
    const QRect area = rect().adjusted(4, 2, -4, -2);
    p.drawText(area, Qt::AlignCenter, QFontMetrics(f).elidedText(movie_, Qt::ElideMiddle, area.width()));
}

void FlashWidget::Send(unsigned msg, uintptr_t wParam, intptr_t lParam) {
    TShockwaveFlash* f = flash;
    if (!f) return;
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    DispatchEvent([&] { f->WndProc(m); });
}

namespace {
unsigned ButtonMessage(Qt::MouseButton b, unsigned left, unsigned right, unsigned middle) {
    switch (b) {
    case Qt::LeftButton:
        return left;
    case Qt::RightButton:
        return right;
    case Qt::MiddleButton:
        return middle;
    default:
        return 0;
    }
}
}  // namespace

void FlashWidget::mousePressEvent(QMouseEvent* e) {
    const unsigned msg = ButtonMessage(e->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
    if (!msg) return;
    inside_ = true;
    const QPoint p = e->position().toPoint();
    Send(msg, KeyFlagsOf(e->modifiers(), e->buttons()), PackPoint(p.x(), p.y()));
}

void FlashWidget::mouseReleaseEvent(QMouseEvent* e) {
    const unsigned msg = ButtonMessage(e->button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP);
    const QPoint p = e->position().toPoint();
    // A release off the player goes to whatever lies there, not to the player.
    if (!msg || !rect().contains(p)) return;
    Send(msg, KeyFlagsOf(e->modifiers(), e->buttons()), PackPoint(p.x(), p.y()));
}

void FlashWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    const unsigned msg = ButtonMessage(e->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK);
    if (!msg) return;
    const QPoint p = e->position().toPoint();
    Send(msg, KeyFlagsOf(e->modifiers(), e->buttons()), PackPoint(p.x(), p.y()));
}

void FlashWidget::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (!rect().contains(p)) {
        // Dragged off while a button is held: the pointer has left the player.
        Leave();
        return;
    }
    inside_ = true;
    Send(WM_MOUSEMOVE, KeyFlagsOf(e->modifiers(), e->buttons()), PackPoint(p.x(), p.y()));
}

void FlashWidget::wheelEvent(QWheelEvent* e) {
    // WM_MOUSEWHEEL: the delta in the high word of wParam, the point in screen coordinates.
    const int delta = e->angleDelta().y();
    const uintptr_t w = KeyFlagsOf(e->modifiers(), e->buttons()) |
                        (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16);
    const QPoint g = e->globalPosition().toPoint();
    Send(WM_MOUSEWHEEL, w, PackPoint(g.x(), g.y()));
    e->accept();
}

void FlashWidget::enterEvent(QEnterEvent*) { inside_ = true; }

void FlashWidget::leaveEvent(QEvent*) { Leave(); }

void FlashWidget::Leave() {
    if (!inside_) return;
    inside_ = false;
    Send(CM_MOUSELEAVE, 0, 0);
}

// --- the browser's host -----------------------------------------------------------------------------

BrowserHost::BrowserHost(FormWindow* window) : QWidget(window) {
    // The view draws into a texture that the window composites. A window made for plain
    // drawing is destroyed and made anew (another X window, unmapped in between) when such a
    // child first arrives, so this never-shown child of the same kind is there before the
    // window is: the window is made for it from the start, at the price of compositing its
    // first paint.
    new QOpenGLWidget(this);
    window->AfterFirstPaint([self = QPointer<BrowserHost>(this)] {
        if (self) self->StartEngine();
    });
}

void BrowserHost::StartEngine() {
    view_ = new QWebEngineView(this);
    view_->setGeometry(rect());
    view_->setVisible(documentVisible_);
    if (pending_) view_->load(*std::exchange(pending_, std::nullopt));
}

void BrowserHost::SetDocumentVisible(bool v) {
    if (v == documentVisible_) return;
    documentVisible_ = v;
    if (view_) view_->setVisible(v);
}

void BrowserHost::Load(const QUrl& url) {
    if (view_)
        view_->load(url);
    else
        pending_ = url;
}

void BrowserHost::resizeEvent(QResizeEvent*) {
    if (view_) view_->setGeometry(rect());
}

}  // namespace vcl::qt
