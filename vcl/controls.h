// Controls of the component model. Every control keeps its state as data, whether or not a
// backend mirrors it into a real widget; a backend is told of each change through Changed().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/classes.h"
#include "vcl/graphics.h"

namespace vcl {

class TForm;

enum class ControlKind {
    Label,
    Image,
    Edit,
    Memo,
    RichEdit,
    Button,
    SpeedButton,
    CheckBox,
    ComboBox,
    WebBrowser,
    Flash,
};

inline constexpr int crDefault = 0, crHandPoint = -21;

class TControl : public TComponent {
public:
    TControl(TComponent* owner, ControlKind kind);
    ~TControl() override;

    ControlKind Kind() const { return kind_; }
    // The form that owns this control (directly), or nullptr.
    TForm* Form() const;
    // Windowed controls (edits, memos, buttons, lists, browser, player) lie above the
    // graphic ones (labels, pictures, speed buttons), as the platform draws them.
    bool IsWindowed() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);

    const String& Caption() const { return caption_; }
    void SetCaption(const String& s);
    const String& Hint() const { return hint_; }
    void SetHint(const String& s);
    bool ShowHint = false;

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& f);
    void SetFontColor(TColor c);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    bool Transparent = false;
    bool AutoSize = false;
    bool WordWrap = false;
    int Cursor = crDefault;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnEnter;
    TNotifyEvent OnChange;

    // Pressing in code: runs the click handler at once; errors leave the caller.
    virtual void Click();

    // Opaque slot of the backend's widget.
    void* Peer = nullptr;

    // Tells the backend that something it shows changed.
    void Changed();

private:
    ControlKind kind_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    String caption_;
    String hint_;
    TFont font_;
    TColor color_ = clBtnFace;
};

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner) : TControl(owner, ControlKind::Label) {}
};

class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);
    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }
    bool Stretch = false;
    bool Center = false;
    bool Proportional = false;

private:
    TPicture picture_;
};

class TEdit : public TControl {
public:
    explicit TEdit(TComponent* owner) : TControl(owner, ControlKind::Edit) { SetColor(clWindow); }
    const String& Text() const { return Caption(); }
    // Changes the text and, when it differs, runs OnChange (typed or set in code alike).
    void SetText(const String& s);
    bool ReadOnly = false;
    bool Border = true;
};

class TMemo : public TControl {
public:
    explicit TMemo(TComponent* owner, ControlKind kind = ControlKind::Memo);
    TStrings& Lines() { return *lines_; }
    const TStrings& Lines() const { return *lines_; }
    bool ReadOnly = false;
    bool ScrollBars = false;
    bool Border = true;

protected:
    TMemo(TComponent* owner, ControlKind kind, std::unique_ptr<TStrings> lines);

private:
    void Wire();
    std::unique_ptr<TStrings> lines_;
};

// Attributes of rich text: colour, font name, size in points and style.
struct TTextAttributes {
    TColor Color = clBlack;
    String Name = "MS Sans Serif";
    int Size = 8;
    TFontStyles Style = 0;
    bool operator==(const TTextAttributes&) const = default;
};

// The lines of a rich edit, each with the attributes it was added with.
class TRichStrings : public TStrings {
public:
    int Add(const String& s) override;
    void Insert(int i, const String& s) override;
    void Delete(int i) override;
    void Clear() override;
    const TTextAttributes& Attributes(int i) const { return attrs_.at(static_cast<size_t>(i)); }
    // Attributes for text added from now on (the selection's attributes at the end).
    TTextAttributes SelAttributes;
    // How many lines were cleared away since creation (lets a backend sync incrementally).
    uint64_t ClearCount() const { return clears_; }

private:
    std::vector<TTextAttributes> attrs_;
    uint64_t clears_ = 0;
};

class TRichEdit : public TMemo {
public:
    explicit TRichEdit(TComponent* owner);
    TRichStrings& RichLines() { return static_cast<TRichStrings&>(Lines()); }
    const TRichStrings& RichLines() const { return static_cast<const TRichStrings&>(Lines()); }
    TTextAttributes& SelAttributes() { return RichLines().SelAttributes; }
    // WM_VSCROLL with SB_PAGEDOWN: scrolls one page down.
    void ScrollPageDown();
    uint64_t PageDownCount() const { return pageDowns_; }

private:
    uint64_t pageDowns_ = 0;
};

class TButton : public TControl {
public:
    explicit TButton(TComponent* owner, ControlKind kind = ControlKind::Button)
        : TControl(owner, kind) {
        glyph_.OnChange = [this] { Changed(); };
    }
    TPicture& Glyph() { return glyph_; }
    const TPicture& Glyph() const { return glyph_; }

private:
    TPicture glyph_;
};

class TSpeedButton : public TButton {
public:
    explicit TSpeedButton(TComponent* owner) : TButton(owner, ControlKind::SpeedButton) {}
};

class TCheckBox : public TControl {
public:
    explicit TCheckBox(TComponent* owner) : TControl(owner, ControlKind::CheckBox) {}
    bool Checked() const { return checked_; }
    // Like the platform, a change of the tick runs OnClick.
    void SetChecked(bool v);
    // A user's click toggles the tick (which runs OnClick).
    void Click() override;

private:
    bool checked_ = false;
};

class TComboBox : public TControl {
public:
    explicit TComboBox(TComponent* owner);
    TStrings& Items() { return items_; }
    const TStrings& Items() const { return items_; }
    int ItemIndex() const { return itemIndex_; }
    // Selecting in code runs no handler.
    void SetItemIndex(int i);
    String Text() const { return items_.Line(itemIndex_); }
    // The user picks item i: selects it and runs OnChange.
    void UserSelect(int i);

private:
    TStrings items_;
    int itemIndex_ = -1;
};

class TWebBrowser : public TControl {
public:
    explicit TWebBrowser(TComponent* owner) : TControl(owner, ControlKind::WebBrowser) {}
    // Loads the address (a local path becomes a file address) and shows it.
    void Navigate(const String& url);
    const String& LocationURL() const { return url_; }
    int NavigateCount() const { return navigations_; }
    // The browser's own Visible property, distinct from the host control's visibility.
    bool BrowserVisible() const { return browserVisible_; }
    void SetBrowserVisible(bool v);

private:
    String url_;
    int navigations_ = 0;
    bool browserVisible_ = true;
};

// Window messages in the Windows numbering, as the Flash player control receives them.
struct TMessage {
    unsigned Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};
inline constexpr unsigned WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
                          WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
                          WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
                          WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A, WM_MOUSEFIRST = 0x0200,
                          WM_MOUSELAST = 0x020A, CM_MOUSELEAVE = 0xB014;
inline constexpr uintptr_t MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8,
                           MK_MBUTTON = 16;
TShiftState KeysToShiftState(uintptr_t keys);

class TPopupMenu : public TComponent {
public:
    using TComponent::TComponent;
    void Popup(int screenX, int screenY);
    int PopupCount = 0;
    int LastX = 0, LastY = 0;
};

// Stand-in for the Flash player control: no player exists here, so it keeps Movie and Menu,
// draws a quiet placeholder, and takes raw mouse messages through WndProc.
class TShockwaveFlash : public TControl {
public:
    explicit TShockwaveFlash(TComponent* owner) : TControl(owner, ControlKind::Flash) {}
    const String& Movie() const { return movie_; }
    void SetMovie(const String& path);
    bool Menu() const { return menu_; }
    void SetMenu(bool v) { menu_ = v; }
    TPopupMenu* PopupMenu = nullptr;
    bool Designing = false;

    // Every message on its way to the player passes here.
    virtual void WndProc(TMessage& msg);
    // Messages that reached the player (what the player would have handled).
    const std::vector<unsigned>& PlayerMessages() const { return playerMessages_; }
    void ClientToScreen(int x, int y, int& sx, int& sy) const;

protected:
    // The player's own handling.
    void DefaultWndProc(TMessage& msg);

private:
    String movie_;
    bool menu_ = true;
    std::vector<unsigned> playerMessages_;
};

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner) : TComponent(owner) {}
    ~TTimer() override;
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    TNotifyEvent OnTimer;
    // One tick, dispatched like any event (errors go to the error box).
    void Fire();
    void* Peer = nullptr;

private:
    int interval_ = 1000;
    bool enabled_ = true;
};

// A tray icon that shows balloon messages; every balloon is recorded.
enum class TBalloonIcon { None, Info, Warning, Error };
struct Balloon {
    String Title;
    String Text;
    TBalloonIcon Icon;
    int TimeoutSec;
};
class TTrayIcon : public TComponent {
public:
    using TComponent::TComponent;
    void ShowBalloonHint(const String& title, const String& text, TBalloonIcon icon, int timeoutSec);
    String Hint;
};
// The balloons shown lately, oldest first, for tests to read. A long session keeps only the
// latest: past 2,000 the oldest 1,000 are dropped.
std::vector<Balloon>& BalloonLog();

}  // namespace vcl
