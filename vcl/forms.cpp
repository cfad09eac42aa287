#include "vcl/forms.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>

namespace vcl {

namespace {

Backend& Headless() {
    static Backend b;
    return b;
}
Backend* g_backend = nullptr;

DialogHook& Hook() {
    static DialogHook h;
    return h;
}
ModalHook& ModalHookRef() {
    static ModalHook h;
    return h;
}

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
void SetBackend(Backend* backend) {
    std::lock_guard<std::mutex> lock(g_wakeLock);
    g_backend = backend;
}

TRaster Backend::GrabScreen(int, int, int w, int h) const {
    TRaster r;
    r.Width = w;
    r.Height = h;
    r.Pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
    return r;
}

// --- TForm ------------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TComponent(owner) {}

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
    modal_ = false;
    if (visible_) Hide();
    return ModalResult;
}

void TForm::DoCreate() {
    Application->Dispatch([this] {
        if (OnCreate) OnCreate(this);
    });
}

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

void TForm::FocusControl(TControl* c) {
    if (c == active_) return;
    active_ = c;
    GetBackend().FocusChanged(this, c);
    if (c && c->OnEnter) c->OnEnter(c);
}

std::vector<TControl*> TForm::Controls() const {
    std::vector<TControl*> out;
    out.reserve(static_cast<size_t>(ComponentCount()));
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i))) out.push_back(c);
    return out;
}

void TForm::WMCopyData(const TCopyData&) {}

// --- dialogs ----------------------------------------------------------------------------------

namespace {

const char kEllipsis[] = "\xE2\x80\xA6";  // …

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The end of the character that starts at i: a UTF-8 sequence whole, any other byte alone.
// Only continuation bytes are taken, so a character never reaches past an ASCII byte.
size_t CharEnd(const String& s, size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const size_t length = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t end = i + 1;
    while (end < s.size() && end < i + length && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    return end;
}

// The offset n characters on from begin, or end when fewer lie before it.
size_t Advance(const String& s, size_t begin, size_t end, size_t n) {
    for (; begin < end && n > 0; --n) begin = CharEnd(s, begin);
    return std::min(begin, end);
}

// The number of characters in [begin, end), counted up to limit + 1 at most.
size_t Chars(const String& s, size_t begin, size_t end, size_t limit = String::npos) {
    size_t n = 0;
    for (; begin < end && n <= limit; ++n) begin = CharEnd(s, begin);
    return n;
}

// s[begin, end) cut to kDialogValueChars characters with "…". A path keeps its last part (from
// its last separator on) and as much of its start as fits, so the file it names still shows.
String CutValue(const String& s, size_t begin, size_t end) {
    constexpr size_t keep = kDialogValueChars - 1;  // "…" is one
    constexpr size_t minHead = 16;
    // The last separator after the value's first character.
    size_t separator = String::npos;
    for (const char sep : {'/', '\\'})
        if (const void* at = ::memrchr(s.data() + begin + 1, sep, end - begin - 1)) {
            const auto i = static_cast<size_t>(static_cast<const char*>(at) - s.data());
            if (separator == String::npos || i > separator) separator = i;
        }
    if (separator == String::npos) return s.substr(begin, Advance(s, begin, end, keep) - begin) + kEllipsis;
    const size_t partChars = Chars(s, separator, end);
    const size_t tailChars = std::min(partChars, keep - minHead);
    const size_t tail = Advance(s, separator, end, partChars - tailChars);
    return s.substr(begin, Advance(s, begin, end, keep - tailChars) - begin) + kEllipsis + s.substr(tail, end - tail);
}

// A quote opens a value at the start or after a blank, and closes it before the end, a blank
// or punctuation: "Cannot open file "…". " and "'…' is not" quote values, "don't" does not.
bool ClosesValue(const String& s, size_t i) {
    if (i + 1 == s.size()) return true;
    const char next = s[i + 1];
    return IsBlank(next) || std::strchr(".,;:!?)", next) != nullptr;
}

// The next closing quote at or after a place; places asked for only grow, so the text is
// searched once whatever it holds.
class CloserSearch {
public:
    CloserSearch(const String& s, char quote) : s_(s), quote_(quote) {}
    size_t From(size_t from) {
        if (at_ != String::npos && at_ >= from) return at_;
        at_ = String::npos;
        for (size_t i = std::max(from, searched_); i < s_.size(); ++i) {
            const void* quote = std::memchr(s_.data() + i, quote_, s_.size() - i);
            if (!quote) break;
            i = static_cast<size_t>(static_cast<const char*>(quote) - s_.data());
            if (ClosesValue(s_, i)) {
                at_ = i;
                searched_ = i + 1;
                return at_;
            }
        }
        searched_ = s_.size();
        return at_;
    }

private:
    const String& s_;
    char quote_;
    size_t searched_ = 0;
    size_t at_ = String::npos;
};

String CutValues(const String& text) {
    String out;
    out.reserve(std::min(text.size(), size_t{4096}));
    CloserSearch single(text, '\''), dbl(text, '"');
    // Appends text[begin, end), cut when it is a long value.
    auto value = [&](size_t begin, size_t end) {
        if (Chars(text, begin, end, kDialogValueChars) > kDialogValueChars)
            out += CutValue(text, begin, end);
        else
            out.append(text, begin, end - begin);
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (IsBlank(c)) {
            out += c;
            ++i;
            continue;
        }
        if ((c == '\'' || c == '"') && (i == 0 || IsBlank(text[i - 1]))) {
            const size_t close = (c == '\'' ? single : dbl).From(i + 1);
            if (close != String::npos) {
                out += c;
                value(i + 1, close);
                out += c;
                i = close + 1;
                continue;
            }
        }
        size_t end = i;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        value(i, end);
        i = end;
    }
    return out;
}

}  // namespace

String BoundedDialogText(const String& text) {
    String out = CutValues(text);
    // More lines than fit: the last one kept says that some are left out.
    size_t breaks = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\n' && ++breaks == kDialogLines - 1) {
            if (out.find('\n', i + 1) != String::npos) out = out.substr(0, i + 1) + kEllipsis;
            break;
        }
    if (Chars(out, 0, out.size(), kDialogChars) > kDialogChars)
        out = out.substr(0, Advance(out, 0, out.size(), kDialogChars - 1)) + kEllipsis;
    return out;
}

void SetDialogHook(DialogHook hook) { Hook() = std::move(hook); }
void SetModalHook(ModalHook hook) { ModalHookRef() = std::move(hook); }

std::vector<DialogRequest>& DialogLog() {
    static std::vector<DialogRequest> log;
    return log;
}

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

void TApplication::Post(std::function<void()> event) {
    {
        std::lock_guard<std::mutex> lock(g_postedLock);
        g_posted.push_back(std::move(event));
    }
    std::lock_guard<std::mutex> lock(g_wakeLock);
    if (g_backend) g_backend->Wake();
}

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

void TApplication::Dispatch(const std::function<void()>& event) {
    PictureEventScope pictures;
    try {
        event();
    } catch (...) {
        HandleException();
    }
    // Applying the changes may fail too: a picture decoded for the first time finds no memory.
    try {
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

void UserClick(TControl* c, int x, int y) {
    UserMouseDown(c, TMouseButton::mbLeft, x, y);
    UserMouseUp(c, TMouseButton::mbLeft, x, y);
    Application->Dispatch([&] { c->Click(); });
}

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

void UserFocus(TControl* c) {
    Application->Dispatch([&] {
        if (TForm* f = c->Form()) f->FocusControl(c);
    });
}

}  // namespace vcl
