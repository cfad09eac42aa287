// Forms, the application object, dialogs, the screen and the backend interface.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "vcl/controls.h"
#include "vcl/dialog_text.h"

namespace vcl {

enum class TBorderStyle { bsSingle, bsToolWindow, bsDialog };

struct TFrameExtents {
    int Left = 0, Top = 24, Right = 0, Bottom = 0;
};

// The data of a spin-message style WM_COPYDATA.
struct TCopyData {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

class TForm : public TComponent {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const String& Caption() const { return caption_; }
    void SetCaption(const String& s);
    TBorderStyle BorderStyle = TBorderStyle::bsSingle;
    TColor Color = clBtnFace;
    TFont Font;
    bool DoubleBuffered = false;

    // Outer position and size (frame and caption included), as the programs use them.
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return clientWidth_ + Frame().Left + Frame().Right; }
    int Height() const { return clientHeight_ + Frame().Top + Frame().Bottom; }
    void SetLeft(int v);
    void SetTop(int v);
    void SetHeight(int outer);
    void SetWidth(int outer);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientSize(int w, int h);
    TFrameExtents Frame() const;

    bool Visible() const { return visible_; }
    void Show();
    void Hide();
    // Runs a modal loop until the form closes; returns ModalResult.
    int ShowModal();
    bool Modal() const { return modal_; }
    int ModalResult = 0;
    // Asks the form to close: OnCloseQuery may refuse; otherwise it hides (and a main form
    // ends the application).
    void Close();
    bool Closing() const { return closing_; }

    void SetTopmost(bool topmost);
    bool Topmost() const { return topmost_; }
    // Paints the window at once (the platform's Repaint and Refresh).
    void Repaint();

    TControl* ActiveControl() const { return active_; }
    // Moves the input focus; the new control's OnEnter runs.
    void FocusControl(TControl* c);

    TNotifyEvent OnCreate;
    // Runs OnCreate under the application's guard; the form's constructor calls it last.
    void DoCreate();
    TNotifyEvent OnShow;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnClose;

    // The controls owned by the form, in creation order (drawing order).
    std::vector<TControl*> Controls() const;

    // WM_COPYDATA for forms that take it; the default takes nothing.
    virtual void WMCopyData(const TCopyData& data);
    // Forms that take WM_COPYDATA open a message endpoint named after their caption.
    bool AcceptsCopyData = false;

    void* Peer = nullptr;
    void Changed();

private:
    String caption_;
    int left_ = 0, top_ = 0;
    int clientWidth_ = 0, clientHeight_ = 0;
    bool visible_ = false;
    bool modal_ = false;
    bool closing_ = false;
    bool topmost_ = false;
    TControl* active_ = nullptr;
};

// --- dialogs ---------------------------------------------------------------------------------

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;

struct DialogRequest {
    String Title;
    String Text;
    TMsgDlgType Type = TMsgDlgType::mtError;
    std::vector<int> Buttons{mrOk};
    int DefaultButton = mrOk;
    int CancelResult = mrOk;  // what Escape or closing the box answers
};

// Tests answer dialogs through the hook; every dialog shown is recorded. Both see the bounded
// texts, as the player does.
using DialogHook = std::function<int(const DialogRequest&)>;
void SetDialogHook(DialogHook hook);
// Tests act inside a headless modal loop through the modal hook (click a cell, close...).
using ModalHook = std::function<void(TForm*)>;
void SetModalHook(ModalHook hook);
std::vector<DialogRequest>& DialogLog();
// Shows a box with its title and text bounded; every box of the programs goes through here.
int ShowDialog(const DialogRequest& req);

// --- the screen -------------------------------------------------------------------------------

struct TScreen {
    int Width() const;
    int Height() const;
    // Copies a rectangle of the screen (pixels off the screen read as black).
    TRaster Grab(int x, int y, int w, int h) const;
};
extern TScreen Screen;
// Tests supply the screen: its size and a source of pixels (0x00RRGGBB).
void SetSyntheticScreen(int width, int height, std::function<uint32_t(int x, int y)> pixel);
void ClearSyntheticScreen();

// --- the backend ------------------------------------------------------------------------------

// What a windowing system does for the components. The default is headless: nothing is
// drawn, modal loops return at once, dialogs answer their default button.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void ControlChanged(TControl*) {}
    virtual void ControlDestroyed(TControl*) {}
    virtual void FormChanged(TForm*) {}
    virtual void FormDestroyed(TForm*) {}
    virtual void ShowForm(TForm*) {}
    virtual void HideForm(TForm*) {}
    virtual void RunModal(TForm*) {}  // returns when the form is hidden
    virtual void RepaintForm(TForm*) {}
    virtual void FocusChanged(TForm*, TControl*) {}
    virtual void SetTopmost(TForm*, bool) {}
    virtual TFrameExtents Frame(const TForm*) const { return {}; }
    virtual void TimerChanged(TTimer*) {}
    virtual void TimerDestroyed(TTimer*) {}
    virtual int ShowDialog(const DialogRequest& req) { return req.DefaultButton; }
    virtual void ShowBalloon(const Balloon&) {}
    virtual void Navigate(TWebBrowser*) {}
    virtual int ScreenWidth() const { return 1024; }
    virtual int ScreenHeight() const { return 768; }
    virtual TRaster GrabScreen(int x, int y, int w, int h) const;
    // Brings every changed control onto the screen; called after each dispatched event.
    virtual void Flush() {}
    virtual void Run() {}
    virtual void Quit() {}
    virtual void ProcessMessages() {}
    // An event was posted (Application->Post), maybe from another thread: the loop calls
    // Application->RunPosted() on the window's thread soon, also inside modal loops and boxes.
    // Headless, they wait for ProcessMessages.
    virtual void Wake() {}
};
Backend& GetBackend();
void SetBackend(Backend* backend);  // nullptr restores the headless backend

// --- the application ------------------------------------------------------------------------

class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}
    String Title;
    TForm* MainForm = nullptr;
    bool Terminated = false;

    void Initialize() {}
    // Creates a form owned by the application; the first becomes the main form. The form's
    // constructor builds its controls and runs its creation handler.
    template <class T, class... Args>
    T* CreateForm(Args&&... args) {
        T* f = new T(this, std::forward<Args>(args)...);
        if (!MainForm) MainForm = f;
        return f;
    }
    // Shows the main form and runs the message loop until it closes. The first show runs under
    // the guard like an event; a main form that could not be shown ends the program after its
    // box, as nothing is left to use or close.
    void Run();
    void Terminate();
    // Handles the events waiting, posted ones included.
    void ProcessMessages();
    // Queues an event for the window's thread; safe from any thread, also while the
    // application object itself goes at the program's end. Posted events run in order, each
    // under the guard like every other event, when the message loop gets to them (also inside
    // modal loops and message boxes) or at ProcessMessages.
    static void Post(std::function<void()> event);
    // Runs the posted events that wait; the window's thread only.
    void RunPosted();

    // The error box: title = Title, text = the message with a full stop added unless it
    // already ends in one, error icon, OK.
    void ShowException(const std::exception& e);
    // Runs one event under the one guard of the program: whatever it raises is shown in the
    // error box (an error of no standard type with a general text) and the program goes on.
    // Then brings the changes to the screen, under the same guard.
    void Dispatch(const std::function<void()>& event);
    // The guard's handling, for work a backend runs outside any event (bringing changed controls
    // to the screen): called inside a catch block, shows the error being handled in the error
    // box as Dispatch does; a box that cannot be shown is passed over.
    void HandleException() noexcept;
};
extern TApplication* Application;

// Tests learn which error each box of the guard is shown for, just before it is shown.
using GuardHook = std::function<void(std::exception_ptr)>;
void SetGuardHook(GuardHook hook);

// Mouse and keyboard events of the user, dispatched through the application's guard.
void UserMouseDown(TControl* c, TMouseButton b = TMouseButton::mbLeft, int x = 1, int y = 1);
void UserMouseUp(TControl* c, TMouseButton b = TMouseButton::mbLeft, int x = 1, int y = 1);
// A completed left click: press, release and click.
void UserClick(TControl* c, int x = 1, int y = 1);
void UserDblClick(TControl* c, int x = 1, int y = 1);
void UserType(TEdit* e, const String& text);
void UserFocus(TControl* c);

}  // namespace vcl
