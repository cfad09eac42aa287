/*
 * Holds the process-wide state of the forms layer and routes every form, dialog, screen query and
 * user action through it. That state is the backend (a headless default when none is set), hooks
 * for dialogs, modal loops and errors, a synthetic screen and a queue of posted events. A form
 * talks to the backend only once it has a Peer. Every event, posted or from the user, runs through
 * TApplication::Dispatch, which turns an exception into an error box and then flushes the backend.
 * Posts queue under one lock and wake the backend under another, so SetBackend cannot swap the
 * backend during a wake.
 */
#include "vcl/forms.h"

#include <deque>
#include <mutex>
#include <string_view>

namespace vcl {

namespace {

Backend& Headless() {
    static Backend b;
    return b;
}
// Null makes GetBackend fall back to Headless(); it changes only through SetBackend, under
// g_wakeLock.
Backend* g_backend = nullptr;

DialogHook& Hook() {
    static DialogHook h;
    return h;
}
ModalHook& ModalHookRef() {
    static ModalHook h;
    return h;
}

// While on is set, TScreen takes its size and its pixels from here instead of from the backend.
struct Synthetic {
    bool on = false;
    int width = 0, height = 0;
    std::function<uint32_t(int, int)> pixel;
};
Synthetic& Synth() {
    static Synthetic s;
    return s;
}

// Posted events wait here. Defined before the application so that they outlive it: a thread
// may still post while the application's forms are destroyed at the program's end.
std::mutex g_postedLock;
std::deque<std::function<void()>> g_posted;
// Held while a post wakes the backend, so the backend is not replaced under it.
std::mutex g_wakeLock;

TApplication g_application;

}  // namespace

TApplication* Application = &g_application;
TScreen Screen;

Backend& GetBackend() { return g_backend ? *g_backend : Headless(); }
// Taking g_wakeLock makes the swap wait for any Post that is waking the old backend.
void SetBackend(Backend* backend) {
    std::lock_guard<std::mutex> lock(g_wakeLock);
    g_backend = backend;
}

// The default grab is a w by h raster of opaque black: alpha 0xFF, colour 0. For example, w=2 and
// h=3 give six such pixels.
TRaster Backend::GrabScreen(int, int, int w, int h) const {
    TRaster r;
    r.Width = w;
    r.Height = h;
    r.Pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
    return r;
}

// --- TForm ------------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TComponent(owner) {}

// Only a form with a Peer is known to the backend, so only such a form reports its destruction.
TForm::~TForm() {
    if (Peer) GetBackend().FormDestroyed(this);
}

void TForm::Changed() {
    if (Peer) GetBackend().FormChanged(this);
}

void TForm::SetCaption(const String& s) {
    caption_ = s;
    Changed();
}

TFrameExtents TForm::Frame() const { return GetBackend().Frame(this); }

void TForm::SetLeft(int v) {
    left_ = v;
    Changed();
}

void TForm::SetTop(int v) {
    top_ = v;
    Changed();
}

// The new client height is the outer height minus the backend's frame. For example, outer 300 with
// a frame top of 30 and bottom of 8 gives 262.
void TForm::SetHeight(int outer) {
    const auto f = Frame();
    clientHeight_ = outer - f.Top - f.Bottom;
    Changed();
}

void TForm::SetWidth(int outer) {
    const auto f = Frame();
    clientWidth_ = outer - f.Left - f.Right;
    Changed();
}

void TForm::SetClientSize(int w, int h) {
    clientWidth_ = w;
    clientHeight_ = h;
    Changed();
}

// OnShow runs before the backend shows the form. A second Show on a form that is already visible
// does nothing.
void TForm::Show() {
    if (visible_) return;
    visible_ = true;
    if (OnShow) OnShow(this);
    GetBackend().ShowForm(this);
}

void TForm::Hide() {
    if (!visible_) return;
    visible_ = false;
    GetBackend().HideForm(this);
}

// With neither a backend nor a modal hook, no loop runs, so the Close below ends the call at once.
// Unless OnCloseQuery refuses, the result is mrCancel.
int TForm::ShowModal() {
    ModalResult = mrNone;
    modal_ = true;
    closing_ = false;
    Show();
    if (g_backend) {
        GetBackend().RunModal(this);
    } else if (ModalHookRef()) {
        ModalHookRef()(this);
    }
    // A loop that ended without the form being closed (the application ended) closes it.
    if (visible_) Close();
    // modal_ is cleared before this Hide, so a form whose close was refused is still hidden and
    // returns mrNone.
    modal_ = false;
    if (visible_) Hide();
    return ModalResult;
}

// Going through Dispatch turns an exception thrown by OnCreate into an error box.
void TForm::DoCreate() {
    Application->Dispatch([this] {
        if (OnCreate) OnCreate(this);
    });
}

// The order matters: OnCloseQuery may veto, and OnClose runs while the form still shows. A modal
// form with no result yet gets mrCancel, and closing the main form ends the application.
void TForm::Close() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (!canClose) return;
    closing_ = true;
    if (OnClose) OnClose(this);
    if (modal_ && ModalResult == mrNone) ModalResult = mrCancel;
    Hide();
    if (Application && Application->MainForm == this) Application->Terminate();
}

void TForm::SetTopmost(bool topmost) {
    topmost_ = topmost;
    GetBackend().SetTopmost(this, topmost);
}

void TForm::Repaint() { GetBackend().RepaintForm(this); }

// Focusing the control that is already active does nothing, so OnEnter fires once per change of
// focus.
void TForm::FocusControl(TControl* c) {
    if (c == active_) return;
    active_ = c;
    GetBackend().FocusChanged(this, c);
    if (c && c->OnEnter) c->OnEnter(c);
}

// Returns only the owned components that are TControls, in component order.
std::vector<TControl*> TForm::Controls() const {
    std::vector<TControl*> out;
    out.reserve(static_cast<size_t>(ComponentCount()));
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i))) out.push_back(c);
    return out;
}

void TForm::WMCopyData(const TCopyData&) {}

// --- dialogs ----------------------------------------------------------------------------------

void SetDialogHook(DialogHook hook) { Hook() = std::move(hook); }
void SetModalHook(ModalHook hook) { ModalHookRef() = std::move(hook); }

std::vector<DialogRequest>& DialogLog() {
    static std::vector<DialogRequest> log;
    return log;
}

// The log, the hook and the backend all receive the same bounded copy. A set hook takes the place
// of the backend.
int ShowDialog(const DialogRequest& req) {
    // Field by field: a text of any length is read once, never copied whole.
    const DialogRequest shown{.Title = BoundedDialogText(req.Title),
                              .Text = BoundedDialogText(req.Text),
                              .Type = req.Type,
                              .Buttons = req.Buttons,
                              .DefaultButton = req.DefaultButton,
                              .CancelResult = req.CancelResult};
    DialogLog().push_back(shown);
    if (Hook()) return Hook()(shown);
    return GetBackend().ShowDialog(shown);
}

// --- screen -----------------------------------------------------------------------------------

void SetSyntheticScreen(int width, int height, std::function<uint32_t(int, int)> pixel) {
    Synth() = Synthetic{true, width, height, std::move(pixel)};
}

void ClearSyntheticScreen() { Synth() = Synthetic{}; }

int TScreen::Width() const { return Synth().on ? Synth().width : GetBackend().ScreenWidth(); }
int TScreen::Height() const { return Synth().on ? Synth().height : GetBackend().ScreenHeight(); }

// Pixels are stored row-major at j*w+i: with w=4, the pixel at i=1, j=2 lands at index 9. Pixels
// outside the synthetic screen are black. Inside it, the low 24 bits come from pixel and alpha is
// forced to 0xFF.
TRaster TScreen::Grab(int x, int y, int w, int h) const {
    if (!Synth().on) return GetBackend().GrabScreen(x, y, w, h);
    TRaster r;
    r.Width = w;
    r.Height = h;
    r.Pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const auto& s = Synth();
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int sx = x + i, sy = y + j;
            const bool on = sx >= 0 && sy >= 0 && sx < s.width && sy < s.height;
            r.Pixels[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)] =
                0xFF000000u | (on ? (s.pixel(sx, sy) & 0xFFFFFFu) : 0u);
        }
    return r;
}

// --- application ------------------------------------------------------------------------------

void TApplication::Run() {
    // shown starts true when there is no main form. The application is therefore terminated only
    // when the dispatched Show threw before setting it.
    bool shown = !MainForm;
    Dispatch([&] {
        if (MainForm) MainForm->Show();
        shown = true;
    });
    if (!shown) Terminate();
    if (!Terminated) GetBackend().Run();
}

void TApplication::Terminate() {
    Terminated = true;
    GetBackend().Quit();
}

void TApplication::ProcessMessages() {
    GetBackend().ProcessMessages();
    RunPosted();
}

// The event is queued before the wake, so the woken backend finds it.
void TApplication::Post(std::function<void()> event) {
    {
        std::lock_guard<std::mutex> lock(g_postedLock);
        g_posted.push_back(std::move(event));
    }
    std::lock_guard<std::mutex> lock(g_wakeLock);
    if (g_backend) g_backend->Wake();
}

// Each event is popped under the lock and run outside it, so an event can post more. This loop
// runs those too before it returns.
void TApplication::RunPosted() {
    for (;;) {
        std::function<void()> event;
        {
            std::lock_guard<std::mutex> lock(g_postedLock);
            if (g_posted.empty()) return;
            event = std::move(g_posted.front());
            g_posted.pop_front();
        }
        Dispatch(event);
    }
}

void TApplication::ShowException(const std::exception& e) {
    // One copy of the error's text, however long (a stored value it quotes may be huge).
    const std::string_view what = e.what();
    String text;
    text.reserve(what.size() + 1);
    text.append(what);
    // A text without a closing full stop gains one: "Disk full" becomes "Disk full.".
    if (text.empty() || text.back() != '.') text += '.';
    DialogRequest req;
    req.Title = Title;
    req.Text = std::move(text);
    req.Type = TMsgDlgType::mtError;
    req.Buttons = {mrOk};
    req.DefaultButton = mrOk;
    req.CancelResult = mrOk;
    ShowDialog(req);
}

namespace {

GuardHook& GuardHookRef() {
    static GuardHook h;
    return h;
}

}  // namespace

void SetGuardHook(GuardHook hook) { GuardHookRef() = std::move(hook); }

// The guard hook sees every exception first. The rethrow then sorts it by kind so that each kind
// gets a message.
void TApplication::HandleException() noexcept {
    const std::exception_ptr error = std::current_exception();
    if (!error) return;
    try {
        if (GuardHookRef()) GuardHookRef()(error);
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            ShowException(Exception("Out of memory"));
        } catch (const std::exception& e) {
            ShowException(e);
        } catch (...) {
            // Carries no text of its own.
            ShowException(Exception("An unexpected error occurred"));
        }
    } catch (...) {
        // The box itself could not be shown (no memory left for it, say); the program goes on.
    }
}

// pictures stays alive across both the event and the flush.
void TApplication::Dispatch(const std::function<void()>& event) {
    PictureEventScope pictures;
    try {
        event();
    } catch (...) {
        HandleException();
    }
    // Applying the changes may fail too: a picture decoded for the first time finds no memory.
    try {
        // Flush runs even after the event threw, so changes made before the exception still reach
        // the backend.
        GetBackend().Flush();
    } catch (...) {
        HandleException();
    }
}

// --- user events ------------------------------------------------------------------------------

void UserMouseDown(TControl* c, TMouseButton b, int x, int y) {
    Application->Dispatch([&] {
        if (c->OnMouseDown) c->OnMouseDown(c, b, 0, x, y);
    });
}

void UserMouseUp(TControl* c, TMouseButton b, int x, int y) {
    Application->Dispatch([&] {
        if (c->OnMouseUp) c->OnMouseUp(c, b, 0, x, y);
    });
}

// This mirrors a real click: down, up, then Click. Each step is its own Dispatch, so an exception
// in one handler does not skip the others.
void UserClick(TControl* c, int x, int y) {
    UserMouseDown(c, TMouseButton::mbLeft, x, y);
    UserMouseUp(c, TMouseButton::mbLeft, x, y);
    Application->Dispatch([&] { c->Click(); });
}

// A double click is a full click, then a second down, OnDblClick and up.
void UserDblClick(TControl* c, int x, int y) {
    UserClick(c, x, y);
    UserMouseDown(c, TMouseButton::mbLeft, x, y);
    Application->Dispatch([&] {
        if (c->OnDblClick) c->OnDblClick(c);
    });
    UserMouseUp(c, TMouseButton::mbLeft, x, y);
}

void UserType(TEdit* e, const String& text) {
    Application->Dispatch([&] { e->SetText(text); });
}

// A control that belongs to no form is not focused.
void UserFocus(TControl* c) {
    Application->Dispatch([&] {
        if (TForm* f = c->Form()) f->FocusControl(c);
    });
}

}  // namespace vcl
