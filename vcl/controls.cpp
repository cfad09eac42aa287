/*
 * Implements the control classes. Each setter stores the new state, returns early when the value
 * is unchanged, and otherwise calls Changed(), which reaches the backend only while the control
 * has a Peer. Constructors hook OnChange lambdas onto pictures, line lists and item lists, so
 * edits to those collections reach the owning control. Some paths then run user handlers; a combo
 * selection made in code runs none. Timer ticks go through Application when one exists, and
 * balloons are recorded in a bounded static log before the backend shows them.
 */
#include "vcl/controls.h"

#include "vcl/forms.h"

namespace vcl {

TControl::TControl(TComponent* owner, ControlKind kind) : TComponent(owner), kind_(kind) {}

TControl::~TControl() {
    // The backend hears of the destruction only if it ever attached a widget to this control.
    if (Peer) GetBackend().ControlDestroyed(this);
}

TForm* TControl::Form() const { return dynamic_cast<TForm*>(Owner()); }

bool TControl::IsWindowed() const {
    switch (kind_) {
    case ControlKind::Label:
    case ControlKind::Image:
    case ControlKind::SpeedButton:
        return false;
    default:
        return true;
    }
}

void TControl::Changed() {
    if (Peer) GetBackend().ControlChanged(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Equal bounds send no notification, so SetLeft(Left()) and similar calls cost nothing.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed();
}

void TControl::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    Changed();
}

void TControl::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Changed();
}

void TControl::SetCaption(const String& s) {
    if (s == caption_) return;
    caption_ = s;
    Changed();
}

void TControl::SetHint(const String& s) {
    if (s == hint_) return;
    hint_ = s;
    Changed();
}

void TControl::SetFont(const TFont& f) {
    if (f == font_) return;
    font_ = f;
    Changed();
}

void TControl::SetFontColor(TColor c) {
    if (c == font_.Color) return;
    font_.Color = c;
    Changed();
}

void TControl::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    Changed();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

TImage::TImage(TComponent* owner) : TControl(owner, ControlKind::Image) {
    picture_.OnChange = [this] {
        if (AutoSize) {
            // AutoSize follows the graphic only when the picture has a file name; with an empty
            // name the bounds stay as they are.
            if (auto g = picture_.FileName().empty() ? nullptr : picture_.Graphic())
                SetBounds(Left(), Top(), g->Width(), g->Height());
        }
        Changed();
    };
}

void TEdit::SetText(const String& s) {
    if (s == Caption()) return;
    // The caption is stored before OnChange runs, so a handler reading Text() sees the new value.
    SetCaption(s);
    if (OnChange) OnChange(this);
}

TMemo::TMemo(TComponent* owner, ControlKind kind)
    : TControl(owner, kind), lines_(std::make_unique<TStrings>()) {
    Wire();
}

TMemo::TMemo(TComponent* owner, ControlKind kind, std::unique_ptr<TStrings> lines)
    : TControl(owner, kind), lines_(std::move(lines)) {
    Wire();
}

// Both constructors share this step; the lambda captures this and lives in lines_, which the memo
// owns.
void TMemo::Wire() {
    SetColor(clWindow);
    lines_->OnChange = [this] {
        Changed();
        if (OnChange) OnChange(this);
    };
}

int TRichStrings::Add(const String& s) {
    attrs_.push_back(SelAttributes);
    return TStrings::Add(s);
}

void TRichStrings::Insert(int i, const String& s) {
    // The bounds check runs before the base call because Count() grows afterwards; attrs_ stays
    // index-parallel to the lines.
    if (i >= 0 && i <= Count()) attrs_.insert(attrs_.begin() + i, SelAttributes);
    TStrings::Insert(i, s);
}

void TRichStrings::Delete(int i) {
    // The check precedes the base Delete because Count() shrinks after it.
    if (i >= 0 && i < Count()) attrs_.erase(attrs_.begin() + i);
    TStrings::Delete(i);
}

void TRichStrings::Clear() {
    attrs_.clear();
    // Counts calls to Clear, one per call however many lines it removes.
    ++clears_;
    TStrings::Clear();
}

TRichEdit::TRichEdit(TComponent* owner)
    : TMemo(owner, ControlKind::RichEdit, std::make_unique<TRichStrings>()) {}

void TRichEdit::ScrollPageDown() {
    ++pageDowns_;
    Changed();
}

void TCheckBox::SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    Changed();
    // OnClick runs only after a real change of the tick and after the backend was notified.
    if (OnClick) OnClick(this);
}

// The base Click is not called; SetChecked already runs OnClick once.
void TCheckBox::Click() { SetChecked(!checked_); }

TComboBox::TComboBox(TComponent* owner) : TControl(owner, ControlKind::ComboBox) {
    SetColor(clWindow);
    items_.OnChange = [this] {
        // A shrinking list drops a selection past its end: index 3 with 3 items becomes -1.
        if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
        Changed();
    };
}

void TComboBox::SetItemIndex(int i) {
    // Any out-of-range index means no selection: SetItemIndex(5) with 2 items sets -1.
    if (i < -1 || i >= items_.Count()) i = -1;
    if (i == itemIndex_) return;
    itemIndex_ = i;
    Changed();
}

void TComboBox::UserSelect(int i) {
    const int before = itemIndex_;
    SetItemIndex(i);
    // Compared after clamping, so picking the current item or an invalid one while none is
    // selected runs no handler.
    if (itemIndex_ != before && OnChange) OnChange(this);
}

void TWebBrowser::Navigate(const String& url) {
    url_ = url;
    ++navigations_;
    // Repeating the same address still counts a navigation and reloads; Changed() is not used
    // here.
    if (Peer) GetBackend().Navigate(this);
}

void TWebBrowser::SetBrowserVisible(bool v) {
    if (v == browserVisible_) return;
    browserVisible_ = v;
    Changed();
}

TShiftState KeysToShiftState(uintptr_t keys) {
    TShiftState s = 0;
    // For example, keys 5 (MK_LBUTTON | MK_SHIFT) yield ssShift | ssLeft.
    if (keys & MK_SHIFT) s |= ssShift;
    if (keys & MK_CONTROL) s |= ssCtrl;
    if (keys & MK_LBUTTON) s |= ssLeft;
    if (keys & MK_RBUTTON) s |= ssRight;
    if (keys & MK_MBUTTON) s |= ssMiddle;
    return s;
}

void TPopupMenu::Popup(int screenX, int screenY) {
    ++PopupCount;
    LastX = screenX;
    LastY = screenY;
}

void TShockwaveFlash::SetMovie(const String& path) {
    if (path == movie_) return;
    movie_ = path;
    Changed();
}

// The base version passes every message to the player; an override can filter messages before
// calling DefaultWndProc.
void TShockwaveFlash::WndProc(TMessage& msg) { DefaultWndProc(msg); }

void TShockwaveFlash::DefaultWndProc(TMessage& msg) { playerMessages_.push_back(msg.Msg); }

void TShockwaveFlash::ClientToScreen(int x, int y, int& sx, int& sy) const {
    // Adds the control, form and frame offsets: x 10, Left 20, form Left 100, frame Left 8 gives
    // 138.
    sx = x + Left();
    sy = y + Top();
    if (const TForm* f = Form()) {
        sx += f->Left() + f->Frame().Left;
        sy += f->Top() + f->Frame().Top;
    }
}

TTimer::~TTimer() {
    if (Peer) GetBackend().TimerDestroyed(this);
}

void TTimer::SetInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    // Unlike Changed(), timer setters notify the backend without checking Peer.
    GetBackend().TimerChanged(this);
}

void TTimer::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    GetBackend().TimerChanged(this);
}

void TTimer::Fire() {
    if (!enabled_ || !OnTimer) return;
    // Enabled and OnTimer are checked when the tick fires, not when it is queued.
    if (Application)
        Application->Dispatch([this] { OnTimer(this); });
    else
        OnTimer(this);
}

std::vector<Balloon>& BalloonLog() {
    static std::vector<Balloon> log;
    return log;
}

void TTrayIcon::ShowBalloonHint(const String& title, const String& text, TBalloonIcon icon,
                                int timeoutSec) {
    Balloon b{title, text, icon, timeoutSec};
    // Every spin message shows a balloon; the log must not grow with the session.
    std::vector<Balloon>& log = BalloonLog();
    // At 2,000 entries the oldest 1,000 go before the push, leaving 1,001.
    if (log.size() >= 2000) log.erase(log.begin(), log.begin() + 1000);
    log.push_back(b);
    GetBackend().ShowBalloon(b);
}

}  // namespace vcl
