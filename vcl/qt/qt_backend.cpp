// The backend: windows of forms, the flush of changed controls, modal loops, timers, dialogs,
// balloons, the screen and the spin-message endpoint.
#include "vcl/qt/qt_backend.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <unistd.h>
#include <xcb/xcb.h>

#include "vcl/qt/qt_internal.h"

namespace vcl::qt {

void DispatchEvent(const std::function<void()>& event) {
    // Nothing may leave an event handler into Qt's loop: the application's guard takes it all.
    Application->Dispatch(event);
}

void ShowErrorLater(std::exception_ptr error) noexcept {
    try {
        TApplication::Post([error] { std::rethrow_exception(error); });
    } catch (...) {
        // Not even that much memory: passed over, as a box that cannot be shown.
    }
}

// --- the backend's state -----------------------------------------------------------------------

void QtBackend::Impl::MarkDirty(ControlPeer* p) {
    if (p->dirty) return;
    p->dirty = true;
    dirty.push_back(p);
}

void QtBackend::Impl::Forget(ControlPeer* p) {
    dirty.erase(std::remove(dirty.begin(), dirty.end(), p), dirty.end());
    p->dirty = false;
}

void QtBackend::Impl::Flush() {
    // Nothing raised while the controls are applied leaves into Qt's loop: it gets the error box
    // as an event's error does, and the program goes on.
    try {
        ApplyChanged();
    } catch (...) {
        Application->HandleException();
    }
}

void QtBackend::Impl::ApplyChanged() {
    // A flush started inside a flush (a widget's own signal) is left to the outer one.
    if (flushing) return;
    flushing = true;
    std::exception_ptr failed;
    while (!dirty.empty()) {
        std::vector<ControlPeer*> batch;
        batch.swap(dirty);
        for (ControlPeer* p : batch) p->dirty = false;
        // A control that fails is passed over until it changes again, so that the loop of its
        // error box does not raise it again and again; the others are still applied. The first
        // error is raised once all are done.
        for (ControlPeer* p : batch) {
            try {
                p->Apply();
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
    }
    flushing = false;
    if (failed) std::rethrow_exception(failed);
}

FormWindow* QtBackend::Impl::WindowFor(const TForm* f) const {
    return f ? static_cast<FormWindow*>(f->Peer) : nullptr;
}

FormWindow* QtBackend::Impl::EnsureWindow(TForm* f) {
    if (!frameWatch) {
        frameWatch = std::make_unique<FrameWatch>(this);
        app->installNativeEventFilter(frameWatch.get());
    }
    if (!f->Peer) {
        auto* w = new FormWindow(this, f);
        windows.push_back(w);
    }
    return WindowFor(f);
}

QWidget* QtBackend::Impl::DialogParent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    if (FormWindow* w = WindowFor(Application->MainForm); w && w->isVisible()) return w;
    return nullptr;
}

bool FrameWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    switch (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7F) {
    case XCB_REPARENT_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_PROPERTY_NOTIFY:
        break;
    default:
        return false;
    }
    // Looked at once Qt has taken the event in, and once for a burst of them.
    if (!pending_) {
        pending_ = true;
        QTimer::singleShot(0, backend_->app.get(), [this] {
            pending_ = false;
            const std::vector<FormWindow*> windows = backend_->windows;
            for (FormWindow* w : windows)
                if (w->isVisible()) w->SyncPosition();
        });
    }
    return false;
}

// --- forms -----------------------------------------------------------------------------------------

FormWindow::FormWindow(QtBackend::Impl* b, TForm* f) : QWidget(nullptr), backend(b), form(f) {
    f->Peer = this;
    setAttribute(Qt::WA_OpaquePaintEvent);
}

FormWindow::~FormWindow() {
    delete notifier_;
    notifier_ = nullptr;
    endpoint_.reset();
    for (ControlPeer* p : peers) {
        backend->Forget(p);
        delete p;
    }
    peers.clear();
    if (form) form->Peer = nullptr;
    auto& ws = backend->windows;
    ws.erase(std::remove(ws.begin(), ws.end(), this), ws.end());
}

void FormWindow::AdoptControls() {
    bool added = false;
    for (TControl* c : form->Controls()) {
        if (c->Peer) continue;
        auto* p = new ControlPeer(backend, this, c);
        peers.push_back(p);
        backend->MarkDirty(p);
        added = true;
    }
    if (!added) return;
    // Windowed controls lie above the graphic ones; within each, later ones lie on top.
    std::stable_partition(peers.begin(), peers.end(), [](ControlPeer* p) { return !p->control->IsWindowed(); });
    for (size_t i = 0; i < peers.size(); ++i) peers[i]->order = static_cast<int>(i);
}

void FormWindow::Restack(ControlPeer* p) {
    for (size_t i = static_cast<size_t>(p->order) + 1; i < peers.size(); ++i)
        if (peers[i]->widget) {
            p->widget->stackUnder(peers[i]->widget);
            return;
        }
    p->widget->raise();
}

void FormWindow::RemeasureBeside(const ControlPeer* changed, QRect was, QRect now) {
    // Only a label whose own text reaches into that place on its row can step down or back for
    // it (as LabelFont decides); a spin changes captions all over the window.
    for (ControlPeer* p : peers)
        if (p != changed && p->control && StepsDownBeside(p->control) && !p->Beside().isEmpty() &&
            (RunsInto(p->Beside(), was) || RunsInto(p->Beside(), now)))
            backend->MarkDirty(p);
}

void FormWindow::RemovePeer(ControlPeer* p) {
    peers.erase(std::remove(peers.begin(), peers.end(), p), peers.end());
    for (size_t i = 0; i < peers.size(); ++i) peers[i]->order = static_cast<int>(i);
}

TFrameExtents FormWindow::Frame() const {
    // The window manager's frame once it told us; the design's caption and border before and
    // where there is none.
    return frameKnown_ ? frame_ : TFrameExtents{};
}

bool FormWindow::UpdateFrame() {
    QWindow* h = windowHandle();
    if (!isVisible() || !h) return false;
    const QMargins m = h->frameMargins();
    if (m.isNull()) return false;
    const TFrameExtents f{m.left(), m.top(), m.right(), m.bottom()};
    if (frameKnown_ && f.Left == frame_.Left && f.Top == frame_.Top && f.Right == frame_.Right &&
        f.Bottom == frame_.Bottom)
        return false;
    frame_ = f;
    frameKnown_ = true;
    return true;
}

void FormWindow::ApplyForm() {
    applying_ = true;
    // The window's own moves while it is told where to be are not the user's, even where a
    // change raises.
    const auto applied = qScopeGuard([this] { applying_ = false; });
    const QString title = ToQ(form->Caption());
    if (windowTitle() != title) setWindowTitle(title);

    Qt::WindowFlags flags;
    switch (form->BorderStyle) {
    case TBorderStyle::bsToolWindow:
        flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    case TBorderStyle::bsDialog:
        flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    case TBorderStyle::bsSingle:
        flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                Qt::WindowCloseButtonHint;
        break;
    }
    if (form->Topmost()) flags |= Qt::WindowStaysOnTopHint;
    if (flags != flags_) {
        flags_ = flags;
        if (windowHandle()) {
            // Changing the flags of a live window through QWidget would hide it.
            overrideWindowFlags(flags);
            windowHandle()->setFlags(flags);
        } else {
            setWindowFlags(flags);
        }
    }

    const int w = std::max(form->ClientWidth(), 1), h = std::max(form->ClientHeight(), 1);
    if (minimumSize() != QSize(w, h) || maximumSize() != QSize(w, h)) setFixedSize(w, h);
    const TFrameExtents f = Frame();
    const QRect target(form->Left() + f.Left, form->Top() + f.Top, w, h);
    if (geometry() != target) setGeometry(target);
    update();

    // A changed client size may bring controls into view or out of it.
    if (client_ != QSize(w, h)) {
        client_ = QSize(w, h);
        for (ControlPeer* p : peers) backend->MarkDirty(p);
    }
}

void FormWindow::SyncPosition() {
    if (applying_ || !form) return;
    if (UpdateFrame()) {
        // The real frame arrived: the program's outer position still holds.
        ApplyForm();
        return;
    }
    const TFrameExtents f = Frame();
    const int left = geometry().x() - f.Left, top = geometry().y() - f.Top;
    if (left == form->Left() && top == form->Top()) return;
    syncing = true;
    form->SetLeft(left);
    form->SetTop(top);
    syncing = false;
}

void FormWindow::moveEvent(QMoveEvent*) { SyncPosition(); }

void FormWindow::resizeEvent(QResizeEvent*) { SyncPosition(); }

void FormWindow::showEvent(QShowEvent*) { SyncPosition(); }

void FormWindow::closeEvent(QCloseEvent* e) {
    // The close box asks the form; it closes (and hides us) only if its handlers agree.
    e->ignore();
    TForm* f = form;
    if (f) DispatchEvent([f] { f->Close(); });
}

void FormWindow::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.fillRect(e->rect(), ToQColor(form ? form->Color : clBtnFace));
    if (painted_) return;
    painted_ = true;
    // The whole window is painted and flushed before the event loop comes back to the timer.
    QTimer::singleShot(0, this, [this] {
        firstPaintDone_ = true;
        for (auto& f : std::exchange(afterFirstPaint_, {})) f();
    });
}

void FormWindow::AfterFirstPaint(std::function<void()> f) {
    if (firstPaintDone_)
        f();
    else
        afterFirstPaint_.push_back(std::move(f));
}

void FormWindow::OpenEndpoint() {
    if (endpoint_ || !form->AcceptsCopyData) return;
    endpoint_ = std::make_unique<MessageEndpoint>();
    // The endpoint lives no longer than this window; its form may go first.
    const bool holding = endpoint_->Open(form->Caption(), [this](const std::string& data) {
        TForm* f = form;
        if (!f) return;
        DispatchEvent([&] {
            TCopyData cd;
            cd.Data = reinterpret_cast<const uint8_t*>(data.data());
            cd.Size = data.size();
            f->WMCopyData(cd);
        });
    });
    if (!holding)
        std::fprintf(stderr,
                     "%s: the messages for \"%s\" go to another window for now; this one takes them when it can\n",
                     QCoreApplication::applicationName().toUtf8().constData(), form->Caption().c_str());
    if (endpoint_->Fd() < 0) return;
    notifier_ = new QSocketNotifier(endpoint_->Fd(), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] {
        if (endpoint_) endpoint_->HandleReady();
    });
}

// --- the backend -------------------------------------------------------------------------------------

QtBackend::QtBackend(int& argc, char** argv) : d_(std::make_unique<Impl>()) {
    // The browser engine shares GL contexts and, run by root, cannot use its sandbox.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX"))
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    d_->app = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    d_->app->setStyleSheet(QString::fromUtf8(SkinStyleSheet()));
    // Changes made outside any dispatched event reach the screen before the loop waits.
    Impl* d = d_.get();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     d_->app.get(), [d] { d->Flush(); });
}

QtBackend::~QtBackend() {
    if (&GetBackend() == this) SetBackend(nullptr);
    for (TTimer* t : d_->timers) {
        delete static_cast<QTimer*>(t->Peer);
        t->Peer = nullptr;
    }
    d_->timers.clear();
    while (!d_->windows.empty()) delete d_->windows.back();
    delete d_->tray;
    d_->tray = nullptr;
    d_->app.reset();
}

void QtBackend::ControlChanged(TControl* c) {
    if (auto* p = static_cast<ControlPeer*>(c->Peer)) d_->MarkDirty(p);
}

void QtBackend::ControlDestroyed(TControl* c) {
    auto* p = static_cast<ControlPeer*>(c->Peer);
    if (!p) return;
    c->Peer = nullptr;
    p->control = nullptr;
    d_->Forget(p);
    p->window->RemovePeer(p);
    p->Forgotten();
    if (p->widget) {
        p->widget->hide();
        if (auto* fw = dynamic_cast<FlashWidget*>(p->widget.data())) fw->flash = nullptr;
    }
    // It may be inside its own event handler right now.
    p->deleteLater();
}

void QtBackend::FormChanged(TForm* f) {
    FormWindow* w = d_->WindowFor(f);
    if (!w || w->syncing) return;
    w->ApplyForm();
}

void QtBackend::FormDestroyed(TForm* f) {
    FormWindow* w = d_->WindowFor(f);
    if (!w) return;
    if (w->modalLoop) w->modalLoop->quit();
    w->form = nullptr;
    f->Peer = nullptr;
    w->hide();
    // It may be inside one of its own event handlers right now.
    w->deleteLater();
}

void QtBackend::ShowForm(TForm* f) {
    FormWindow* w = d_->EnsureWindow(f);
    w->AdoptControls();
    for (int i = 0; i < f->ComponentCount(); ++i)
        if (auto* t = dynamic_cast<TTimer*>(f->Components(i)); t && !t->Peer) TimerChanged(t);
    w->ApplyForm();
    d_->Flush();
    w->setWindowModality(f->Modal() ? Qt::ApplicationModal : Qt::NonModal);
    w->show();
    w->SyncPosition();
    w->OpenEndpoint();
    if (TControl* c = f->ActiveControl()) FocusChanged(f, c);
}

void QtBackend::HideForm(TForm* f) {
    FormWindow* w = d_->WindowFor(f);
    if (!w) return;
    w->hide();
    if (w->modalLoop) w->modalLoop->quit();
}

void QtBackend::RunModal(TForm* f) {
    FormWindow* w = d_->WindowFor(f);
    if (!w || !f->Visible() || Application->Terminated) return;
    d_->Flush();
    QEventLoop loop;
    w->modalLoop = &loop;
    d_->loops.push_back(&loop);
    loop.exec();
    d_->loops.erase(std::remove(d_->loops.begin(), d_->loops.end(), &loop), d_->loops.end());
    // The form may be gone by now.
    if (FormWindow* again = d_->WindowFor(f); again == w) w->modalLoop = nullptr;
}

void QtBackend::RepaintForm(TForm* f) {
    d_->Flush();
    FormWindow* w = d_->WindowFor(f);
    if (!w || !w->isVisible()) return;
    w->repaint();
}

void QtBackend::FocusChanged(TForm* f, TControl* c) {
    FormWindow* w = d_->WindowFor(f);
    if (!w) return;
    d_->Flush();
    auto* p = c ? static_cast<ControlPeer*>(c->Peer) : nullptr;
    if (p && p->widget && p->widget->isVisibleTo(w) && p->widget->focusPolicy() != Qt::NoFocus) {
        if (!p->widget->hasFocus()) p->widget->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A control without a widget on the screen cannot hold the focus: nothing visible does.
    if (QWidget* had = w->focusWidget()) had->clearFocus();
}

void QtBackend::SetTopmost(TForm* f, bool) {
    FormWindow* w = d_->WindowFor(f);
    if (w) w->ApplyForm();
}

TFrameExtents QtBackend::Frame(const TForm* f) const {
    const FormWindow* w = d_->WindowFor(f);
    return w ? w->Frame() : TFrameExtents{};
}

void QtBackend::TimerChanged(TTimer* t) {
    auto* q = static_cast<QTimer*>(t->Peer);
    if (!q) {
        q = new QTimer();
        t->Peer = q;
        d_->timers.push_back(t);
        QObject::connect(q, &QTimer::timeout, q, [t] { DispatchEvent([t] { t->Fire(); }); });
    }
    q->setInterval(t->Interval());
    // Like the platform's timer, a change starts the count anew.
    if (t->Enabled() && t->Interval() > 0)
        q->start();
    else
        q->stop();
}

void QtBackend::TimerDestroyed(TTimer* t) {
    auto* q = static_cast<QTimer*>(t->Peer);
    if (!q) return;
    t->Peer = nullptr;
    q->stop();
    q->disconnect();
    q->deleteLater();
    auto& ts = d_->timers;
    ts.erase(std::remove(ts.begin(), ts.end(), t), ts.end());
}

int QtBackend::ShowDialog(const DialogRequest& req) {
    d_->Flush();
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (req.Type) {
    case TMsgDlgType::mtError:
        icon = QMessageBox::Critical;
        break;
    case TMsgDlgType::mtWarning:
        icon = QMessageBox::Warning;
        break;
    case TMsgDlgType::mtInformation:
        icon = QMessageBox::Information;
        break;
    case TMsgDlgType::mtConfirmation:
        icon = QMessageBox::Question;
        break;
    case TMsgDlgType::mtCustom:
        break;
    }
    QMessageBox box(icon, ToQ(req.Title), ToQ(req.Text), QMessageBox::NoButton, d_->DialogParent());
    // A text is never markup, whatever it quotes.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<std::pair<QAbstractButton*, int>> answers;
    for (int mr : req.Buttons) {
        QMessageBox::StandardButton sb = QMessageBox::NoButton;
        switch (mr) {
        case mrOk:
            sb = QMessageBox::Ok;
            break;
        case mrCancel:
            sb = QMessageBox::Cancel;
            break;
        case mrYes:
            sb = QMessageBox::Yes;
            break;
        case mrNo:
            sb = QMessageBox::No;
            break;
        default:
            continue;
        }
        QAbstractButton* b = box.addButton(sb);
        answers.emplace_back(b, mr);
        if (mr == req.DefaultButton) box.setDefaultButton(static_cast<QPushButton*>(b));
        if (mr == req.CancelResult) box.setEscapeButton(b);
    }
    if (answers.empty()) answers.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
    d_->boxes.emplace_back(&box);
    box.exec();
    d_->boxes.erase(std::remove(d_->boxes.begin(), d_->boxes.end(), QPointer<QMessageBox>(&box)),
                    d_->boxes.end());
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [b, mr] : answers)
        if (b == clicked) return mr;
    return req.CancelResult;
}

void QtBackend::ShowBalloon(const Balloon& b) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    if (!d_->tray) {
        QPixmap pm(16, 16);
        if (pm.isNull()) throw std::bad_alloc();  // Qt's answer to no memory for it
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x7a, 0x9c, 0xc6));
        p.setPen(QColor(0x2d, 0x2f, 0x33));
        p.drawEllipse(1, 1, 14, 14);
        p.end();
        d_->tray = new QSystemTrayIcon(QIcon(pm));
        d_->tray->setToolTip(ToQ(Application->Title));
        d_->tray->show();
    }
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::NoIcon;
    switch (b.Icon) {
    case TBalloonIcon::Info:
        icon = QSystemTrayIcon::Information;
        break;
    case TBalloonIcon::Warning:
        icon = QSystemTrayIcon::Warning;
        break;
    case TBalloonIcon::Error:
        icon = QSystemTrayIcon::Critical;
        break;
    case TBalloonIcon::None:
        break;
    }
    d_->tray->showMessage(ToQ(b.Title), ToQ(b.Text), icon, b.TimeoutSec * 1000);
}

void QtBackend::Navigate(TWebBrowser* b) {
    if (auto* p = static_cast<ControlPeer*>(b->Peer)) p->Navigate();
}

int QtBackend::ScreenWidth() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : Backend::ScreenWidth();
}

int QtBackend::ScreenHeight() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : Backend::ScreenHeight();
}

TRaster QtBackend::GrabScreen(int x, int y, int w, int h) const {
    TRaster r = Backend::GrabScreen(x, y, std::max(w, 0), std::max(h, 0));  // all black
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s || w <= 0 || h <= 0) return r;
    // Only the part on the screen is grabbed; the rest stays black.
    const QRect screen = s->geometry();
    const QRect part = QRect(x, y, w, h).intersected(screen);
    if (part.isEmpty()) return r;
    const QPixmap grabbed = s->grabWindow(0, part.x() - screen.x(), part.y() - screen.y(), part.width(),
                                          part.height());
    const QImage img = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    // Qt answers a copy it found no memory for with a null one: not a black capture.
    if (!grabbed.isNull() && img.isNull()) throw std::bad_alloc();
    const int cw = std::min(img.width(), part.width()), ch = std::min(img.height(), part.height());
    for (int j = 0; j < ch; ++j) {
        const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(j));
        uint32_t* out = r.Pixels.data() + static_cast<size_t>(part.y() - y + j) * static_cast<size_t>(w) +
                        static_cast<size_t>(part.x() - x);
        for (int i = 0; i < cw; ++i) out[i] = 0xFF000000u | (line[i] & 0xFFFFFFu);
    }
    return r;
}

void QtBackend::Flush() { d_->Flush(); }

void QtBackend::Run() {
    d_->Flush();
    QApplication::exec();
}

void QtBackend::Quit() {
    for (QEventLoop* l : d_->loops) l->exit(0);
    for (auto& b : d_->boxes)
        if (b) b->reject();
    QCoreApplication::exit(0);
}

void QtBackend::ProcessMessages() {
    d_->Flush();
    QCoreApplication::processEvents();
}

void QtBackend::Wake() {
    // A queued call is delivered by whichever event loop runs, nested ones and boxes included.
    QMetaObject::invokeMethod(
        d_->app.get(), [] { DispatchEvent([] { Application->RunPosted(); }); }, Qt::QueuedConnection);
}

QWidget* QtBackend::WindowOf(const TForm* f) const { return d_->WindowFor(f); }

QWidget* QtBackend::WidgetOf(const TControl* c) const {
    auto* p = static_cast<ControlPeer*>(c->Peer);
    return p ? p->widget.data() : nullptr;
}

QTimer* QtBackend::TimerOf(const TTimer* t) const { return static_cast<QTimer*>(t->Peer); }

}  // namespace vcl::qt
