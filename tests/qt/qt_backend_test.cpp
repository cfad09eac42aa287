// The Qt backend drives real widgets on the offscreen platform: no display is needed.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextDocument>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qt/contrast.h"
#include "support/env.h"
#include "vcl/messaging.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/qt/qt_internal.h"

using namespace vcl;
using vcl::qt::QtBackend;

// Lets gtest print a QPoint as "x,y" in failure messages, as PrintToString(corner()) does further
// down. It stays at global scope, the namespace of QPoint, so that argument-dependent lookup finds
// it; inside the unnamed namespace it would not be found.
void PrintTo(const QPoint& p, std::ostream* os) { *os << p.x() << "," << p.y(); }

namespace {

// Builds the one QtBackend on the first call and hands back the same one to every later call.
// QT_QPA_PLATFORM has to be set before the QApplication inside QtBackend reads it, which is why
// the environment is prepared inside the initializer, ahead of the constructor.
QtBackend& TheBackend() {
    // One application for the whole run; it is never torn down. With
    // BRINDLEMOOR_QT_FRAMELESS set, windows get no frame, as under a display without a window
    // manager; else the offscreen platform draws a thin one, as a window manager would.
    static QtBackend* backend = [] {
        if (std::getenv("BRINDLEMOOR_QT_FRAMELESS")) {
            // The file name carries the process id, so runs side by side each write their own
            // file. The JSON asks the offscreen platform for no frame margins and a single 1024 x
            // 768 screen at 96 dpi.
            const std::string config = "/tmp/brindlemoor-qt-frameless-" + std::to_string(::getpid()) + ".json";
            std::ofstream(config) << R"({"windowFrameMargins": false, "screens": [{"name": "Screen", "x": 0, "y": 0,
                "width": 1024, "height": 768, "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})";
            ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
        } else {
            // BRINDLEMOOR_QT_TEST_PLATFORM=xcb runs them on a real (Xvfb) display instead.
            const char* chosen = std::getenv("BRINDLEMOOR_QT_TEST_PLATFORM");
            ::setenv("QT_QPA_PLATFORM", chosen ? chosen : "offscreen", 1);
        }
        // argc and argv are static because a QApplication keeps references to them for as long as
        // it lives. Locals of the lambda would be gone once it returns.
        static int argc = 1;
        static char name[] = "test_qt";
        static char* argv[] = {name, nullptr};
        auto* b = new QtBackend(argc, argv);
        // The platform has read its configuration by now, so the file is removed. strstr finds
        // "configfile=" and the 11 characters of that word are skipped, leaving a pointer to the
        // path. Without the frameless option there is no such word and nothing is removed.
        if (const char* p = std::getenv("QT_QPA_PLATFORM"); p && std::strstr(p, "configfile="))
            std::remove(std::strstr(p, "configfile=") + 11);
        return b;
    }();
    return *backend;
}

// Builds a mouse event with the widget-local position and the global position mapped from it. It
// is delivered with sendEvent, so the widget and every handler of the control have run by the time
// this returns. `held` is the set of buttons down after the event.
void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, mods);
    QApplication::sendEvent(w, &e);
}

void Press(QWidget* w, Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // A press reports its own button as held, which the shift-state test reads back as ssLeft or
    // ssRight.
    SendMouse(w, QEvent::MouseButtonPress, b, p, b, mods);
}
void Release(QWidget* w, Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // A release reports no buttons held, because the button it names is up once the event is over.
    SendMouse(w, QEvent::MouseButtonRelease, b, p, Qt::NoButton, mods);
}
// What a widget receives for a double click: press, release, double click, release.
void DoubleClick(QWidget* w, Qt::MouseButton b, QPoint p) {
    // Qt delivers a double-click event in place of a second press. That is why the logs expected
    // below show "down ... double" after the first full click and never a second plain "down".
    Press(w, b, p);
    Release(w, b, p);
    SendMouse(w, QEvent::MouseButtonDblClick, b, p, b);
    Release(w, b, p);
}

// How long a wait may take before it counts as a hang: long enough that no machine's load
// reaches it, so it never decides a verdict on a machine that works.
constexpr int kHangGuardMs = 60000;

// Runs the event loop until done() holds, or until the hang guard; true when it held. What held
// may have passed by the return: the loop runs to the end of its turn after the quit, and a
// late machine can bring the next change in that same turn.
template <class Pred>
bool SpinUntil(Pred done, int boundMs = kHangGuardMs) {
    // A condition that already holds returns at once, without running a loop. Otherwise a 5 ms
    // poll checks done(). The flag `held` makes a later poll do nothing once the quit has been
    // asked, and it is what tells the caller whether the condition or the bound ended the loop.
    if (done()) return true;
    bool held = false;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (held || !done()) return;
        held = true;
        loop.quit();
    });
    poll.start(5);
    // The bound quits the same loop. If it fires first, `held` stays false and the caller gets
    // false.
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    loop.exec();
    return held;
}

// A one-frame graphic w x h filled with a single colour, given as 0xAARRGGBB. The pixel count is
// computed as w*h in int before it becomes a size_t. Tests pass kind Gif to get a graphic they can
// animate by adding frames.
std::shared_ptr<TGraphic> Solid(int w, int h, uint32_t argb, TGraphic::Kind kind = TGraphic::Kind::Bitmap) {
    auto g = std::make_shared<TGraphic>();
    g->kind = kind;
    TRaster r;
    r.Width = w;
    r.Height = h;
    r.Pixels.assign(static_cast<size_t>(w * h), argb);
    g->Frames.push_back(r);
    return g;
}

// How many pixels of a widget, as drawn, have exactly this colour.
int Pixels(QWidget* w, QColor colour) {
    // grab() renders the widget as it is drawn now. Only exact colour matches count, so the
    // smoothed shades at glyph edges are left out of the total.
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == colour;
    return n;
}

// A font for tests with a pixel height as given and a colour. The style defaults to bold; tests
// that want plain text pass 0.
TFont Font(int height, TColor colour, TFontStyles style = fsBold) {
    TFont f;
    f.Height = height;
    f.Color = colour;
    f.Style = style;
    return f;
}

// Each test gets a new 400 x 300 client window placed at 100,50. Controls are added to it before
// or after Show. The dialog hook records every dialog and answers with its default button, so no
// box ever waits for a user. Tests that need a real message box set the hook to nullptr
// themselves.
class QtBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = &TheBackend();
        // Points the layer at the shared backend for this test. TearDown unsets it, so no test
        // runs on another test's backend state.
        SetBackend(backend);
        Application->Title = "Tallyfox";
        // Entries left in the log by an earlier test would otherwise still be there at the start
        // of this one.
        DialogLog().clear();
        SetDialogHook([this](const DialogRequest& r) {
            dialogs.push_back(r);
            return r.DefaultButton;
        });
        // The form has no owner, so TearDown deletes it. Every control added with Add is owned by
        // the form and goes with it.
        form = new TForm(nullptr);
        form->SetCaption("Test window");
        form->SetClientSize(400, 300);
        form->SetLeft(100);
        form->SetTop(50);
    }
    void TearDown() override {
        // Deleting the form leaves widgets scheduled for deferred deletion. Sending DeferredDelete
        // events removes them now, so no window of this test outlives it. processEvents then
        // drains whatever those deletions posted.
        delete form;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The hook and the backend are unset only after the pending events have run, so that
        // anything those events show still reaches this test's hook.
        SetDialogHook(nullptr);
        SetBackend(nullptr);
    }
    // Makes a control owned by the form and sets its name and bounds. A widget appears only when
    // the form shows or the next flush applies the control.
    template <class T>
    T* Add(const char* name, int left, int top, int width, int height) {
        auto* c = new T(form);
        c->Name = name;
        c->SetBounds(left, top, width, height);
        return c;
    }
    // The backend's widget for a control, or nullptr where it has made none: for a hidden control,
    // one outside the client area, or one of zero size, as the stacking test shows.
    QWidget* W(const TControl* c) const { return backend->WidgetOf(c); }
    // The casino list once on each face of kListFaces, one below the other, its first item chosen.
    std::vector<TComboBox*> AddCasinoLists();
    // Lets the platform tell the window's frame; the client area lies inside it.
    TFrameExtents Settle() {
        // Lets the platform report the frame margins before they are read. With null margins,
        // which is the frameless configuration, the form still counts a 24-pixel top for the
        // design's caption. Otherwise the form's frame must equal what the platform reports.
        QCoreApplication::processEvents();
        const TFrameExtents f = form->Frame();
        const QMargins m = Window()->windowHandle()->frameMargins();
        if (m.isNull()) {
            EXPECT_EQ(f.Top, 24);  // none: the design's caption and border
        } else {
            EXPECT_EQ(f.Left, m.left());
            EXPECT_EQ(f.Top, m.top());
        }
        return f;
    }
    // The client area in screen coordinates. The form's place is the outer corner, so the frame's
    // left and top are added to it. For example, with a frame of 0 at the left and 24 at the top,
    // a form at 100,50 has its client area at 100,74, 400 x 300.
    QRect Client(const TFrameExtents& f) const {
        return QRect(form->Left() + f.Left, form->Top() + f.Top, form->ClientWidth(), form->ClientHeight());
    }
    QWidget* Window() const { return backend->WindowOf(form); }
    // The stacking position of a control's widget among the window's children.
    int Stack(const TControl* c) const { return Window()->children().indexOf(W(c)); }
    // Every handler appends one string to `log`, so a test can compare the whole sequence of
    // events at once. The word "double" comes from ssDouble in the shift state.
    void Record(TControl* c) {
        c->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            log.push_back("down " + Btn(b) + (s & ssDouble ? " double" : "") + " " + std::to_string(x) + "," +
                          std::to_string(y));
        };
        c->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
            log.push_back("up " + Btn(b) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        c->OnClick = [this](TObject*) { log.push_back("click"); };
        c->OnDblClick = [this](TObject*) { log.push_back("dblclick"); };
    }
    static std::string Btn(TMouseButton b) {
        // Any button other than left or right is written as M.
        return b == TMouseButton::mbLeft ? "L" : b == TMouseButton::mbRight ? "R" : "M";
    }

    // Fixture state shared by every test. `dialogs` holds each request the hook saw, in order, and
    // `log` holds the strings written by Record.
    QtBackend* backend = nullptr;
    TForm* form = nullptr;
    std::vector<DialogRequest> dialogs;
    std::vector<std::string> log;
};

// --- showing a form -----------------------------------------------------------------------------

TEST_F(QtBackendTest, ShowGivesEveryVisibleControlAWidgetWithItsPlaceAndText) {
    auto* label = Add<TLabel>("Label1", 10, 10, 80, 16);
    label->SetCaption("Hello");
    // The colour value keeps red in its lowest byte: 0x0000FF is expected to come out as
    // QColor(255, 0, 0) below.
    label->SetFontColor(0x0000FF);
    auto* image = Add<TImage>("Image1", 100, 10, 40, 30);
    // A 4 x 3 picture in a 40 x 30 control. The widget takes the control's bounds, not the
    // picture's.
    image->Picture().SetBitmap(Solid(4, 3, 0xFF00FF00));
    auto* edit = Add<TEdit>("Edit1", 10, 40, 120, 21);
    edit->SetText("abc");
    auto* button = Add<TButton>("Button1", 140, 40, 75, 25);
    button->SetCaption("Go");
    auto* check = Add<TCheckBox>("CheckBox1", 10, 70, 120, 17);
    check->SetCaption("Check");
    check->SetChecked(true);
    auto* combo = Add<TComboBox>("ComboBox1", 140, 70, 100, 21);
    combo->Items().Add("one");
    combo->Items().Add("two");
    combo->SetItemIndex(1);
    auto* rich = Add<TRichEdit>("RichEdit1", 10, 100, 200, 100);
    rich->Lines().Add("first");
    rich->Lines().Add("second");

    // Show is what gives the controls their widgets. Until here W() returns nullptr for each of
    // them.
    form->Show();

    QWidget* win = Window();
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->windowTitle(), "Test window");
    // The program's position is the outer corner, frame included.
    const TFrameExtents f = Settle();
    // The frame is known only once Settle has let the platform answer. Setting the client size and
    // the place keeps the outer corner where it was set, and the frame is added to the size.
    EXPECT_EQ(form->Left(), 100);
    EXPECT_EQ(form->Top(), 50);
    EXPECT_EQ(win->geometry(), Client(f));
    EXPECT_EQ(form->Height(), 300 + f.Top + f.Bottom);
    EXPECT_EQ(form->Width(), 400 + f.Left + f.Right);

    // Widget geometry is relative to the window's client area, so it must match each control's
    // bounds exactly.
    for (TControl* c : std::vector<TControl*>{label, image, edit, button, check, combo, rich}) {
        SCOPED_TRACE(c->Name);
        ASSERT_NE(W(c), nullptr);
        EXPECT_TRUE(W(c)->isVisible());
        EXPECT_EQ(W(c)->geometry(), QRect(c->Left(), c->Top(), c->Width(), c->Height()));
    }
    // The backend draws labels with its own LabelWidget, so the cast holds for a TLabel. Text and
    // colour are read from it, not from a Qt label.
    auto* lw = static_cast<qt::LabelWidget*>(W(label));
    EXPECT_EQ(lw->Text(), "Hello");
    EXPECT_EQ(lw->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(static_cast<QLineEdit*>(W(edit))->text(), "abc");
    EXPECT_EQ(static_cast<QPushButton*>(W(button))->text(), "Go");
    EXPECT_EQ(static_cast<QCheckBox*>(W(check))->text(), "Check");
    EXPECT_TRUE(static_cast<QCheckBox*>(W(check))->isChecked());
    auto* cb = static_cast<QComboBox*>(W(combo));
    EXPECT_EQ(cb->count(), 2);
    EXPECT_EQ(cb->currentText(), "two");
    EXPECT_EQ(static_cast<QTextEdit*>(W(rich))->toPlainText(), "first\nsecond");
}

TEST_F(QtBackendTest, WidgetsAreMadeOnlyForControlsThatShowAndStackWindowedOnTop) {
    auto* edit = Add<TEdit>("Edit1", 10, 10, 100, 20);
    auto* below = Add<TLabel>("Below", 0, 0, 200, 50);
    auto* hidden = Add<TLabel>("Hidden", 5, 5, 50, 20);
    hidden->Hide();
    auto* outside = Add<TLabel>("Outside", 400, 10, 50, 20);  // right of the 400-pixel client
    auto* over = Add<TLabel>("Over", 20, 20, 50, 20);
    // A control of zero size gets no widget, like the hidden one and the one outside the client
    // area.
    auto* empty = Add<TLabel>("Empty", 0, 0, 0, 0);
    auto* memo = Add<TMemo>("Store", -200, 10, 100, 100);  // a store left of the client area

    form->Show();

    // None of these four controls shows, so none of them gets a widget.
    EXPECT_EQ(W(hidden), nullptr);
    EXPECT_EQ(W(outside), nullptr);
    EXPECT_EQ(W(empty), nullptr);
    EXPECT_EQ(W(memo), nullptr);
    ASSERT_NE(W(edit), nullptr);
    ASSERT_NE(W(below), nullptr);
    // The edit came first but lies above the labels.
    EXPECT_LT(Stack(below), Stack(over));
    // Windowed controls such as the edit are kept above every label, whatever their order of
    // creation.
    EXPECT_LT(Stack(over), Stack(edit));

    // Shown later, a label takes its place by creation order, still under the edit.
    hidden->Show();
    outside->SetLeft(350);  // half inside: drawn, clipped
    // Both pending changes reach the widgets at this flush. The new widgets are stacked by
    // creation order among the labels: below, hidden, outside, over, and then the edit above them
    // all.
    backend->Flush();
    ASSERT_NE(W(hidden), nullptr);
    ASSERT_NE(W(outside), nullptr);
    EXPECT_LT(Stack(below), Stack(hidden));
    EXPECT_LT(Stack(hidden), Stack(outside));
    EXPECT_LT(Stack(outside), Stack(over));
    EXPECT_LT(Stack(over), Stack(edit));

    // Hidden again, the widget stays but is not shown.
    hidden->Hide();
    backend->Flush();
    // Hiding keeps the widget and only hides it, so a later Show finds the same widget.
    ASSERT_NE(W(hidden), nullptr);
    EXPECT_FALSE(W(hidden)->isVisible());
}

TEST_F(QtBackendTest, ChangesReachTheWidgetsAtTheFlush) {
    auto* label = Add<TLabel>("Label1", 10, 10, 80, 16);
    label->SetCaption("Before");
    auto* edit = Add<TEdit>("Edit1", 10, 40, 120, 21);
    form->Show();
    auto* lw = static_cast<qt::LabelWidget*>(W(label));

    // These changes stay in the control until a flush. The asserts right after show the widgets
    // still holding the old text and bounds.
    label->SetCaption("After");
    label->SetBounds(20, 30, 90, 18);
    edit->SetText("typed in code");
    EXPECT_EQ(lw->Text(), "Before");
    EXPECT_EQ(lw->geometry(), QRect(10, 10, 80, 16));
    EXPECT_EQ(static_cast<QLineEdit*>(W(edit))->text(), "");

    backend->Flush();
    EXPECT_EQ(lw->Text(), "After");
    EXPECT_EQ(lw->geometry(), QRect(20, 30, 90, 18));
    EXPECT_EQ(static_cast<QLineEdit*>(W(edit))->text(), "typed in code");

    // A dispatched event flushes by itself, and so do Repaint and ProcessMessages.
    Application->Dispatch([&] { label->SetCaption("Dispatched"); });
    EXPECT_EQ(lw->Text(), "Dispatched");
    label->SetCaption("Repainted");
    form->Repaint();
    EXPECT_EQ(lw->Text(), "Repainted");
    label->Hide();
    Application->ProcessMessages();
    EXPECT_FALSE(lw->isVisible());
}

TEST_F(QtBackendTest, AnEditShowsWhatItsLineEditKeepsOfTheWholeTextThroughHideAndShow) {
    auto* edit = Add<TEdit>("Edit1", 10, 40, 120, 21);
    form->Show();
    auto* line = static_cast<QLineEdit*>(W(edit));
    struct Case {
        const char* name;
        std::string text;
    };
    // Builds a text of n copies of s, used to make texts of many multi-byte characters.
    auto repeat = [](const std::string& s, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    // The long cases run past the line edit's maxLength, so `kept` is cut. QString counts UTF-16
    // units, so a four-byte character counts as two and the cut can fall between them. fromUtf8
    // turns bytes that are not valid UTF-8 into replacement characters. Converting only a leading
    // part of the bytes could split a sequence differently, so the whole text must be converted.
    const Case cases[] = {
        {"a parameter", "50"},
        {"1,000,000 digits", std::string(1000000, '7')},
        {"two-byte characters", repeat("\xC3\xA9", 100000)},
        {"three-byte characters, cut inside one", repeat("\xE2\x82\xAC", 100000)},
        {"four-byte characters, a pair cut at the edge", repeat("\xF0\x9F\x98\x80", 100000)},
        {"bytes that are no UTF-8", std::string(300000, '\x80')},
        {"sequences cut short", repeat("\xE2\x82", 100000)},
        {"back to a parameter", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the line edit keeps of the whole text, converted whole.
        const QString kept = QString::fromUtf8(c.text.data(), qsizetype(c.text.size())).left(line->maxLength());
        // A text of a million bytes is applied and then applied again after a hide and show. The
        // line edit must hold the same cut text both times.
        edit->SetText(c.text);
        backend->Flush();
        EXPECT_EQ(line->text(), kept);
        edit->Hide();
        backend->Flush();
        edit->Show();
        backend->Flush();
        EXPECT_EQ(line->text(), kept);
        // The control keeps every byte it was given. Only the widget holds the shortened text.
        EXPECT_EQ(edit->Text(), c.text);
    }
}

TEST_F(QtBackendTest, AutoSizedLabelTakesTheSizeOfItsText) {
    // Starts at 5 x 5. AutoSize has to grow the label to its caption when the form shows, and keep
    // its top-left corner where it was.
    auto* label = Add<TLabel>("Label1", 10, 10, 5, 5);
    label->AutoSize = true;
    label->SetCaption("A rather long caption");
    form->Show();
    const QFontMetrics fm(qt::ToQFont(label->Font()));
    EXPECT_GE(W(label)->width(), fm.horizontalAdvance("A rather long caption"));
    // The height is exactly the line height of the label's font. The width only has to be at least
    // the text's advance.
    EXPECT_EQ(W(label)->height(), fm.height());
    EXPECT_EQ(W(label)->pos(), QPoint(10, 10));
}

TEST_F(QtBackendTest, ACaptionThatWouldRunIntoTheControlBesideItStepsDownAStrikeWhileThatControlIsThere) {
    // 127 pixels in the 10 point strike, 103 in the 8 point one; the switch word 104 to its right.
    const char* long_caption = "Sopra tutte le finestre:";
    // Makes an auto-sized, transparent label with white, non-bold text in the design's face. The
    // given height sets the strike: -13 gives a 13-pixel size and -11 an 11-pixel one, as the
    // expected sizes below show.
    auto label = [&](const char* name, int left, int top, int height, const char* caption) {
        auto* l = Add<TLabel>(name, left, top, 0, 0);
        l->AutoSize = true;
        l->Transparent = true;
        TFont f = Font(height, clWhite, 0);
        f.Name = "MS Sans Serif";
        l->SetFont(f);
        l->SetCaption(caption);
        return l;
    };
    // The caption starts at x 10. At 127 pixels it would reach x 137, past the word at 114. At 103
    // pixels it ends at 113, clear of it.
    auto* caption = label("Label261", 10, 10, -13, long_caption);
    auto* word = label("Label263", 114, 10, -13, "Non attivato");
    // The word starts hidden, so the first step finds the caption alone and at its design size.
    word->Hide();
    // Beside it on no row of its own: a caption with a picture just below its row, and one
    // already in the face's smallest strike.
    auto* above = label("Label4", 10, 40, -13, long_caption);
    // This picture starts at row 56, below the row of the label above it, so it does not count as
    // beside it. That label keeps 13 pixels.
    Add<TImage>("Image1", 114, 56, 20, 20);
    auto* smallest = label("Label260", 10, 80, -11, "Sopra tutte le finestre, tutte:");
    // A picture beside a caption that is already 11 pixels. There is no smaller strike for it to
    // step down to.
    Add<TImage>("Image2", 114, 80, 20, 20);
    form->Show();

    // Only the neighbour changes: the caption measures itself again all the same.
    const struct {
        const char* step;
        std::function<void()> act;
        int pixels;
    } steps[] = {
        {"alone on its row", [] {}, 13},
        {"the switch word shows", [&] { word->Show(); }, 11},
        {"the switch word is empty", [&] { word->SetCaption(""); }, 13},
        {"the switch word has a caption again", [&] { word->SetCaption("Attivato"); }, 11},
        {"the switch word moves out of the way", [&] { word->SetLeft(140); }, 13},
        {"the switch word comes back", [&] { word->SetLeft(114); }, 11},
        {"the switch word hides", [&] { word->Hide(); }, 13},
    };
    // The row the first character of a label's caption stands on, as drawn: its lowest row of
    // ink (the first characters here have no descender).
    auto baseline = [&](const TLabel* l) {
        // The whole window is grabbed because the labels are transparent: their white ink lies
        // directly on the window. Only the columns of the first character's advance are scanned.
        // The lowest row holding pure white is the row it stands on.
        const QImage img = Window()->grab().toImage();
        const QRect r = W(l)->geometry();
        const int w = QFontMetrics(W(l)->font()).horizontalAdvance(qt::ToQ(l->Caption()).at(0));
        int lowest = -1;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x < r.left() + w; ++x)
                if (img.pixelColor(x, y) == Qt::white) lowest = y;
        return lowest;
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        backend->Flush();
        // The caption's font changes while its place stays at 10,10 and its width follows the
        // strike in use.
        EXPECT_EQ(W(caption)->font().pixelSize(), s.pixels);
        EXPECT_EQ(QFontInfo(W(caption)->font()).family(), "MS Sans Serif");
        const int width = QFontMetrics(W(caption)->font()).horizontalAdvance(long_caption);
        EXPECT_EQ(W(caption)->pos(), QPoint(10, 10));
        EXPECT_EQ(W(caption)->width(), width);
        // When stepped down, the caption's right edge must stop before the word's left edge.
        if (word->Visible() && s.pixels == 11) {
            EXPECT_LT(W(caption)->geometry().right() + 1, word->Left());
        }
        // Stepped down or not, the caption stands on the line of the word beside it, which keeps
        // its design size; alone, on the line its design size gives it.
        const int line = baseline(caption);
        // The same row, 22, in either strike. The smaller strike is lowered to the line of the
        // larger one rather than keeping its own top.
        EXPECT_EQ(line, 10 + 12) << "the 10 point strike's characters stand 12 rows below its top";
        if (word->Visible() && !word->Caption().empty()) {
            EXPECT_EQ(line, baseline(word));
        }
    }
    // Neither of the other two labels ever changes its strike, whatever happens to the word.
    EXPECT_EQ(W(above)->font().pixelSize(), 13);
    EXPECT_EQ(W(smallest)->font().pixelSize(), 11);
}

// --- the mouse ----------------------------------------------------------------------------------

TEST_F(QtBackendTest, MouseOnALabelRunsItsEvents) {
    auto* label = Add<TLabel>("Label1", 10, 10, 80, 20);
    label->SetCaption("Cell");
    Record(label);
    form->Show();
    QWidget* w = W(label);
    // `out` lies past the label's 80-pixel width, for the release away from the label.
    const QPoint in(5, 6), out(200, 6);

    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    // Only a left press and release over the label makes a click. Right and middle buttons give
    // down and up alone, and a release elsewhere gives no click. A double click gives the first
    // click, then dblclick, then the second press marked as double.
    const std::vector<Case> cases = {
        {"left click", [&] { Press(w, Qt::LeftButton, in), Release(w, Qt::LeftButton, in); },
         {"down L 5,6", "up L 5,6", "click"}},
        {"right click", [&] { Press(w, Qt::RightButton, in), Release(w, Qt::RightButton, in); },
         {"down R 5,6", "up R 5,6"}},
        {"middle click", [&] { Press(w, Qt::MiddleButton, in), Release(w, Qt::MiddleButton, in); },
         {"down M 5,6", "up M 5,6"}},
        {"released elsewhere", [&] { Press(w, Qt::LeftButton, in), Release(w, Qt::LeftButton, out); },
         {"down L 5,6", "up L 200,6"}},
        {"double click", [&] { DoubleClick(w, Qt::LeftButton, in); },
         {"down L 5,6", "up L 5,6", "click", "dblclick", "down L double 5,6", "up L 5,6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so every expected list holds that case's events alone.
        log.clear();
        c.act();
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(QtBackendTest, ShiftStateTellsTheKeysAndButtons) {
    auto* image = Add<TImage>("Image1", 10, 10, 40, 40);
    TShiftState seen = 0;
    image->OnMouseDown = [&](TObject*, TMouseButton, TShiftState s, int, int) { seen = s; };
    form->Show();
    Press(W(image), Qt::LeftButton, QPoint(1, 1), Qt::ShiftModifier | Qt::ControlModifier);
    // The shift state joins the keyboard modifiers with the buttons held, and the pressed button
    // counts as held.
    EXPECT_EQ(seen, ssShift | ssCtrl | ssLeft);
    // Released before the next press, so the right press below is a new press with the left button
    // up.
    Release(W(image), Qt::LeftButton, QPoint(1, 1));
    Press(W(image), Qt::RightButton, QPoint(1, 1), Qt::AltModifier);
    EXPECT_EQ(seen, ssAlt | ssRight);
    Release(W(image), Qt::RightButton, QPoint(1, 1));
}

TEST_F(QtBackendTest, ButtonsClickOnMouseAndKeyboard) {
    auto* button = Add<TButton>("Button1", 10, 10, 75, 25);
    auto* speed = Add<TSpeedButton>("SpeedButton1", 100, 10, 33, 44);
    Record(button);
    Record(speed);
    form->Show();

    Press(W(button), Qt::LeftButton, QPoint(3, 4));
    // The push button shows as down between the press and the release.
    EXPECT_TRUE(static_cast<QPushButton*>(W(button))->isDown());
    Release(W(button), Qt::LeftButton, QPoint(3, 4));
    EXPECT_FALSE(static_cast<QPushButton*>(W(button))->isDown());
    EXPECT_EQ(log, (std::vector<std::string>{"down L 3,4", "up L 3,4", "click"}));

    log.clear();
    // A space on the focused button clicks it with no mouse events, so only "click" is logged.
    QTest::keyClick(W(button), Qt::Key_Space);
    EXPECT_EQ(log, (std::vector<std::string>{"click"}));

    // A speed button enters once per press: a double click clicks twice.
    log.clear();
    // A double click on a speed button goes through two full clicks, the second press marked as
    // double. Unlike the label, it logs no dblclick.
    DoubleClick(W(speed), Qt::LeftButton, QPoint(2, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"down L 2,2", "up L 2,2", "click", "down L double 2,2", "up L 2,2",
                                             "click"}));
}

TEST_F(QtBackendTest, ButtonsShowTheirGlyphs) {
    auto* speed = Add<TSpeedButton>("sSpeedButton7", 10, 10, 40, 30);
    form->Show();
    auto* tb = static_cast<QToolButton*>(W(speed));
    // No glyph means no icon. Setting one gives an icon at the picture's own 16 x 12, drawn in its
    // colour.
    EXPECT_TRUE(tb->icon().isNull());
    speed->Glyph().SetBitmap(Solid(16, 12, 0xFF00FF00));
    backend->Flush();
    ASSERT_FALSE(tb->icon().isNull());
    EXPECT_EQ(tb->iconSize(), QSize(16, 12));
    EXPECT_EQ(tb->icon().pixmap(16, 12).toImage().pixelColor(5, 5), QColor(0, 255, 0));
    // Clearing the glyph removes the icon at the next flush.
    speed->Glyph().Clear();
    backend->Flush();
    EXPECT_TRUE(tb->icon().isNull());
}

TEST_F(QtBackendTest, ErrorsOfTheStandardLibraryGetTheErrorBoxToo) {
    auto* label = Add<TLabel>("Label1", 10, 10, 80, 20);
    // Indexing an empty TStrings throws a standard exception. The guard around the handler turns
    // it into an error dialog titled with the application's title set in SetUp.
    label->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
        TStrings lines;
        (void)lines[3];  // std::out_of_range
    };
    form->Show();
    Press(W(label), Qt::LeftButton, QPoint(1, 1));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs[0].Title, "Tallyfox");
}

TEST_F(QtBackendTest, ErrorInAHandlerShowsTheErrorBox) {
    auto* label = Add<TLabel>("Label1", 10, 10, 80, 20);
    // The exception in OnClick does not stop OnMouseUp, which runs before the click. The dialog's
    // text is the message with a full stop added, and an OK button.
    label->OnClick = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
    bool upRan = false;
    label->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { upRan = true; };
    form->Show();
    Press(W(label), Qt::LeftButton, QPoint(1, 1));
    Release(W(label), Qt::LeftButton, QPoint(1, 1));
    EXPECT_TRUE(upRan);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Title, "Tallyfox");
    EXPECT_EQ(dialogs[0].Text, "'x' is not a valid integer value.");
    EXPECT_EQ(dialogs[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs[0].Buttons, std::vector<int>{mrOk});
}

// The stored pictures of a test, given to the layer as the programs give theirs: each a plain
// picture of 30 x 20, blue unless its name has a colour of its own, whose bytes find no memory
// while failing holds, as a first decode may.
class StoredPictures {
public:
    // The provider captures `this`, so the destructor takes it away again before the object goes.
    // Otherwise a later test would call into a destroyed object. While `failing` holds, each
    // request throws bad_alloc. Otherwise it returns a 30 x 20 BMP in the colour named for that
    // file, or blue.
    StoredPictures() {
        SetResourceProvider([this](const String& name) -> std::optional<std::string> {
            if (failing) throw std::bad_alloc();
            const auto colour = colours.find(name);
            return EncodeBmp32(Solid(30, 20, colour != colours.end() ? colour->second : 0xFF0000FF)->Frames[0]);
        });
    }
    ~StoredPictures() { SetResourceProvider(nullptr); }
    // Starts as failing, so a picture asked for before a test is ready finds no memory.
    bool failing = true;
    // Only names listed here get their own colour. Any other name is served blue.
    std::map<String, uint32_t> colours;  // 0xAARRGGBB by name
};

TEST_F(QtBackendTest, AControlThatCannotBeDrawnGetsOneBoxAndTheOthersAndLaterChangesReachTheScreen) {
    auto* first = Add<TLabel>("First", 10, 10, 80, 16);
    auto* image = Add<TImage>("Image1", 100, 10, 10, 10);
    auto* last = Add<TLabel>("Last", 10, 40, 80, 16);
    form->Show();
    StoredPictures pictures;
    int turns = 0;  // of the loop, each ending in a flush before it waits
    QObject context;
    // Counts each time the dispatcher is about to wait. The context object ends the connection
    // when the test returns.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &context,
                     [&] { ++turns; });
    struct Case {
        const char* what;
        bool autoSize;  // the picture is decoded when applied, for its size; else at its first paint
        bool inEvent;   // changed in a dispatched event; else outside any, flushed before the loop waits
    } const cases[] = {
        {"applied after a dispatched event", true, true},
        {"applied before the loop waits, changed outside any event", true, false},
        {"decoded at its first paint", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty picture. An auto-sized image starts at 10 x 10 and must
        // grow to the picture's size. The other starts at the picture's size already, 30 x 20.
        image->AutoSize = c.autoSize;
        image->Picture().Clear();
        image->SetBounds(100, 10, c.autoSize ? 10 : 30, c.autoSize ? 10 : 20);
        backend->Flush();
        dialogs.clear();
        // Every stored picture asked for now throws bad_alloc, which the backend must report as
        // "Out of memory.".
        pictures.failing = true;
        const auto change = [&] {
            first->SetCaption(c.what);
            image->Picture().SetStored("Emblem.bmp");
            last->SetCaption(c.what);
        };
        if (c.inEvent)
            Application->Dispatch(change);
        else
            change();
        // The box may come only when the loop runs: at the flush before it waits, or at the first
        // paint. So the test waits for it rather than checking at once.
        ASSERT_TRUE(SpinUntil([&] { return !dialogs.empty(); }));
        EXPECT_EQ(dialogs[0].Title, "Tallyfox");
        EXPECT_EQ(dialogs[0].Text, "Out of memory.");
        EXPECT_EQ(dialogs[0].Type, TMsgDlgType::mtError);
        EXPECT_EQ(dialogs[0].Buttons, std::vector<int>{mrOk});
        // The controls before and after it were applied all the same.
        EXPECT_EQ(static_cast<qt::LabelWidget*>(W(first))->Text(), c.what);
        EXPECT_EQ(static_cast<qt::LabelWidget*>(W(last))->Text(), c.what);

        // It is not tried again until it changes: the loop goes on without another box.
        W(image)->update();
        // Five more waits of the loop give every pending flush and paint a chance to run, and
        // still there must be a single box.
        const int from = turns;
        EXPECT_TRUE(SpinUntil([&] { return turns >= from + 5; }));
        EXPECT_EQ(dialogs.size(), 1u);

        // Later changes reach the screen, the picture's too once there is memory for it.
        pictures.failing = false;
        // Dispatch flushes before it returns, so the label and the picture can be checked at once.
        // The picture now decodes at 30 x 20, and all 600 of its pixels are blue.
        Application->Dispatch([&] {
            image->Picture().SetStored("Emblem.bmp");
            last->SetCaption("Later");
        });
        EXPECT_EQ(static_cast<qt::LabelWidget*>(W(last))->Text(), "Later");
        EXPECT_EQ(W(image)->size(), QSize(30, 20));
        EXPECT_EQ(Pixels(W(image), QColor(0, 0, 255)), 30 * 20);
        EXPECT_EQ(dialogs.size(), 1u);
    }
}

// The address space of this process capped a little above what it holds now, so that a new
// allocation of some megabytes finds no memory, for as long as it lives.
class MemoryCap {
public:
    // Reads the process size in pages from the first field of /proc/self/statm, multiplies it by
    // the page size, adds the headroom, and sets that as the soft address-space limit. Only the
    // soft limit changes, so the destructor can put the old one back. `capped_` is false when
    // setrlimit refuses.
    explicit MemoryCap(size_t headroom) {
        ::getrlimit(RLIMIT_AS, &old_);
        std::ifstream statm("/proc/self/statm");
        size_t pages = 0;
        statm >> pages;
        rlimit capped = old_;
        capped.rlim_cur = static_cast<rlim_t>(pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) + headroom);
        capped_ = ::setrlimit(RLIMIT_AS, &capped) == 0;
    }
    // Restores the limit that was in force before, so later allocations of the run are not capped.
    ~MemoryCap() { ::setrlimit(RLIMIT_AS, &old_); }
    bool Capped() const { return capped_; }

private:
    rlimit old_{};
    bool capped_ = false;
};

TEST_F(QtBackendTest, AButtonWhoseGlyphFindsNoMemoryShowsAllElseItHoldsAndTheGlyphAtItsNextChange) {
    StoredPictures pictures;
    // Old.bmp is red, so a blue glyph later shows that a different picture was loaded.
    pictures.colours["Old.bmp"] = 0xFFFF0000;
    pictures.failing = false;
    auto* button = Add<TSpeedButton>("sSpeedButton1", 10, 10, 60, 30);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    button->Glyph().SetStored("Old.bmp");
    form->Show();
    auto* tb = static_cast<QToolButton*>(W(button));
    ASSERT_FALSE(tb->icon().isNull());
    EXPECT_EQ(tb->icon().pixmap(30, 20).toImage().pixelColor(5, 5), QColor(255, 0, 0));
    // The button's centre in window coordinates, which is what the clicks sent to the window below
    // use.
    const QPoint middle = tb->geometry().center();
    int turns = 0;  // of the loop, each ending in a flush before it waits
    QObject context;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &context,
                     [&] { ++turns; });

    // Everything the event changed but the glyph shows; the old glyph does not stay.
    pictures.failing = true;
    // All these changes arrive in one event while the new glyph finds no memory. Every one except
    // the glyph must reach the widget, and the old red icon must be gone rather than kept.
    Application->Dispatch([&] {
        button->Glyph().SetStored("New.bmp");
        button->SetCaption("Caption");
        button->SetEnabled(false);
        button->SetHint("Tip");
        button->ShowHint = true;
        button->Cursor = crHandPoint;
    });
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "Out of memory.");
    EXPECT_TRUE(tb->icon().isNull());
    EXPECT_EQ(tb->text(), "Caption");
    EXPECT_FALSE(tb->isEnabled());
    EXPECT_EQ(tb->toolTip(), "Tip");
    EXPECT_EQ(tb->cursor().shape(), Qt::PointingHandCursor);

    // Hidden in the event of its failing glyph: gone from the screen, so a click there misses it.
    Application->Dispatch([&] {
        // The failing glyph, the enable and the hide come in one event. The hide must still reach
        // the widget although the glyph fails.
        button->Glyph().SetStored("Newer.bmp");
        button->SetEnabled(true);
        button->Hide();
    });
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].Text, "Out of memory.");
    EXPECT_FALSE(tb->isVisible());
    // A click where the button was. After five waits of the loop it has been delivered, and no
    // click has reached the hidden button.
    QTest::mouseClick(Window()->windowHandle(), Qt::LeftButton, {}, middle);
    EXPECT_TRUE(SpinUntil([&] { return turns >= 5; }));
    EXPECT_EQ(clicks, 0);
    // Not tried again until the button changes: no loop of boxes.
    EXPECT_EQ(dialogs.size(), 2u);

    // Its next change, once there is memory: the glyph it holds shows.
    pictures.failing = false;
    // Showing it is the button's next change. The glyph is tried again with memory back and comes
    // out as Newer.bmp, which is blue by default. The caption set earlier is still there.
    Application->Dispatch([&] { button->Show(); });
    EXPECT_TRUE(tb->isVisible());
    ASSERT_FALSE(tb->icon().isNull());
    EXPECT_EQ(tb->icon().pixmap(30, 20).toImage().pixelColor(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(tb->text(), "Caption");
    QTest::mouseClick(Window()->windowHandle(), Qt::LeftButton, {}, middle);
    EXPECT_TRUE(SpinUntil([&] { return clicks == 1; }));
    EXPECT_EQ(dialogs.size(), 2u);
}

TEST_F(QtBackendTest, LinesThatFindNoMemoryAreShownOnceEachWhenThereIsMemoryAgain) {
    // A long line among short ones: its text for the screen is the allocation that fails. It
    // needs more than the heap holds free, so that it needs new memory beyond the cap.
    const String longLine(std::max<size_t>(6 << 20, mallinfo2().fordblks), 'w');
    for (const bool rich : {false, true}) {
        SCOPED_TRACE(rich ? "rich edit" : "memo");
        dialogs.clear();
        // The same steps run for a rich edit and then a plain memo, each owned by the form and
        // deleted at the end of its round.
        TMemo* memo = rich ? Add<TRichEdit>("RichEdit1", 10, 10, 200, 40) : Add<TMemo>("Memo1", 10, 10, 200, 40);
        memo->WordWrap = false;
        for (int i = 0; i < 20; ++i) memo->Lines().Add("line " + std::to_string(i));
        form->Show();
        backend->Flush();
        auto* area = W(memo);
        QTextDocument* doc = rich ? static_cast<QTextEdit*>(area)->document()
                                  : static_cast<QPlainTextEdit*>(area)->document();
        // Twenty short lines are shown before anything fails, one block each.
        ASSERT_EQ(doc->blockCount(), 20);

        memo->Lines().Add("before");
        memo->Lines().Add(longLine);
        memo->Lines().Add("after");
        {
            // The cap leaves 4 MiB above the present size, less than the long line alone needs.
            // The flush inside the block finds no memory. The limit is lifted at the closing
            // brace, before anything else allocates.
            MemoryCap cap(4 << 20);
            ASSERT_TRUE(cap.Capped());
            backend->Flush();
        }
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].Text, "Out of memory.");

        // The next flush, with memory back, must show each pending line once: before, the long
        // one, after, and later. So the block count equals the line count, which is 24.
        Application->Dispatch([&] { memo->Lines().Add("later"); });
        const TStrings& lines = memo->Lines();
        ASSERT_EQ(doc->blockCount(), lines.Count());
        for (int i = 0; i < lines.Count(); ++i) {
            if (lines[i].size() == longLine.size()) continue;  // measured below
            EXPECT_EQ(doc->findBlockByNumber(i).text().toStdString(), lines[i]) << i;
        }
        // Block 21 is the long line. A block's length counts its separator, so one is taken off.
        EXPECT_EQ(doc->findBlockByNumber(21).length() - 1, static_cast<int>(longLine.size()));
        EXPECT_EQ(dialogs.size(), 1u);
        form->Hide();  // the next one shows with its own control
        // Deleted so that the next round's control is the only one of its kind on the form.
        delete memo;
    }
}

// --- user input ---------------------------------------------------------------------------------

TEST_F(QtBackendTest, TypingCheckingAndPickingReachTheControls) {
    auto* edit = Add<TEdit>("Edit1", 10, 10, 100, 21);
    int edits = 0;
    edit->OnChange = [&](TObject*) { ++edits; };
    auto* check = Add<TCheckBox>("CheckBox1", 10, 40, 100, 17);
    int checks = 0;
    check->OnClick = [&](TObject*) { ++checks; };
    auto* combo = Add<TComboBox>("ComboBox1", 10, 70, 100, 21);
    combo->Items().Add("one");
    combo->Items().Add("two");
    combo->SetItemIndex(0);
    int picks = 0;
    combo->OnChange = [&](TObject*) { ++picks; };
    form->Show();

    // Two typed characters change the text twice, so OnChange runs twice.
    QTest::keyClicks(W(edit), "ab");
    EXPECT_EQ(edit->Text(), "ab");
    EXPECT_EQ(edits, 2);

    auto* cb = static_cast<QCheckBox*>(W(check));
    // A mouse click and a space each toggle both the control and the widget, and each runs OnClick
    // once.
    Press(cb, Qt::LeftButton, QPoint(3, 3));
    Release(cb, Qt::LeftButton, QPoint(3, 3));
    EXPECT_TRUE(check->Checked());
    EXPECT_TRUE(cb->isChecked());
    EXPECT_EQ(checks, 1);
    QTest::keyClick(cb, Qt::Key_Space);
    EXPECT_FALSE(check->Checked());
    EXPECT_FALSE(cb->isChecked());
    EXPECT_EQ(checks, 2);
    // A handler that puts the tick back wins over the widget.
    check->OnClick = [&](TObject*) { check->SetChecked(false); };
    Press(cb, Qt::LeftButton, QPoint(3, 3));
    Release(cb, Qt::LeftButton, QPoint(3, 3));
    EXPECT_FALSE(check->Checked());
    EXPECT_FALSE(cb->isChecked());

    // The Down key on the closed list picks the next item and runs OnChange once.
    QTest::keyClick(W(combo), Qt::Key_Down);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(picks, 1);
}

TEST_F(QtBackendTest, FocusFollowsTheFormAndTheUser) {
    auto* first = Add<TEdit>("Edit1", 10, 10, 100, 21);
    auto* second = Add<TEdit>("Edit2", 10, 40, 100, 21);
    auto* store = Add<TEdit>("Edit3", 600, 10, 100, 21);  // outside the client area
    std::vector<std::string> entered;
    // Each OnEnter records the control's name, so the order of focus changes can be checked.
    for (TControl* c : std::vector<TControl*>{first, second, store})
        c->OnEnter = [&entered](TObject* s) { entered.push_back(static_cast<TControl*>(s)->Name); };
    form->Show();
    Window()->activateWindow();
    // Focus events arrive only in an active window, so the test waits until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window(), kHangGuardMs));
    entered.clear();  // the first control took the focus with the window

    // Focusing from code gives the widget the focus and runs OnEnter once.
    form->FocusControl(second);
    EXPECT_TRUE(W(second)->hasFocus());
    EXPECT_EQ(entered, std::vector<std::string>{"Edit2"});

    // A click focuses the edit as the user would, and the form's ActiveControl follows it.
    QTest::mouseClick(W(first), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(W(first)->hasFocus());
    EXPECT_EQ(form->ActiveControl(), first);
    EXPECT_EQ(entered, (std::vector<std::string>{"Edit2", "Edit1"}));

    // A control without a widget takes the focus away from the visible ones.
    form->FocusControl(store);
    // The control outside the client area has no widget. Focusing it leaves the window with no
    // focused widget, and OnEnter still runs for it.
    EXPECT_EQ(Window()->focusWidget(), nullptr);
    EXPECT_EQ(entered.back(), "Edit3");
}

TEST_F(QtBackendTest, AMemoThatPassesTheFocusOnShowsNothingSelected) {
    auto* memo = Add<TMemo>("Memo1", 0, 0, 300, 100);
    memo->ReadOnly = true;
    memo->ScrollBars = true;
    for (int i = 0; i < 30; ++i) memo->Lines().Add("line " + std::to_string(i));
    auto* box = Add<TCheckBox>("CheckBox2", 8, 120, 140, 19);
    // The memo takes the focus first when the window activates and hands it on at once. It must be
    // left with no selection and scrolled to the top.
    memo->OnEnter = [&](TObject*) { form->FocusControl(box); };
    form->Show();
    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window(), kHangGuardMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->ActiveControl(), box);
    EXPECT_TRUE(W(box)->hasFocus());
    auto* pe = static_cast<QPlainTextEdit*>(W(memo));
    EXPECT_FALSE(pe->textCursor().hasSelection());
    EXPECT_EQ(pe->verticalScrollBar()->value(), 0);
}

// --- rich edits ---------------------------------------------------------------------------------

TEST_F(QtBackendTest, RichEditLinesKeepTheirOwnColoursAndAreAppendedInPlace) {
    auto* rich = Add<TRichEdit>("richeditMain", 10, 10, 200, 200);
    struct Line {
        const char* text;
        TColor color;
        const char* font;
        int size;
        QColor expected;
    };
    // Colours keep red in the low byte. 255 gives (255, 0, 0); 2873279 is 0x2BD7BF, giving (191,
    // 215, 43); 32768 is 0x008000, giving (0, 128, 0). Sizes are in points and are checked through
    // PointsToPixels.
    const std::vector<Line> table = {
        {"1      ", 255, "Comic Sans MS", 12, QColor(255, 0, 0)},
        {"       2", 2873279, "Comic Sans MS", 12, QColor(191, 215, 43)},
        {"   0   ", 32768, "MS Sans Serif", 8, QColor(0, 128, 0)},
    };
    // The selection attributes set before each Add belong to that line only, so each line keeps
    // its own colour, face and size.
    auto add = [&](const Line& l) {
        rich->SelAttributes().Color = l.color;
        rich->SelAttributes().Name = l.font;
        rich->SelAttributes().Size = l.size;
        rich->SelAttributes().Style = fsBold;
        rich->Lines().Add(l.text);
    };
    // The first line is added before the widget exists and the others after it, so both ways of
    // applying lines are covered.
    add(table[0]);
    form->Show();
    add(table[1]);
    add(table[2]);
    backend->Flush();

    auto* te = static_cast<QTextEdit*>(W(rich));
    QTextDocument* doc = te->document();
    EXPECT_FALSE(te->textCursor().hasSelection());  // new lines are not shown selected
    auto check = [&](const std::vector<Line>& lines) {
        ASSERT_EQ(doc->blockCount(), static_cast<int>(lines.size()));
        QTextBlock b = doc->firstBlock();
        for (const Line& l : lines) {
            SCOPED_TRACE(l.text);
            EXPECT_EQ(b.text(), l.text);
            // The format of each block's first fragment stands for the whole line, since a line is
            // added with one format.
            const QTextCharFormat f = b.begin().fragment().charFormat();
            EXPECT_EQ(f.foreground().color(), l.expected);
            EXPECT_TRUE(f.font().bold());
            EXPECT_EQ(f.font().pixelSize(), qt::PointsToPixels(l.size));
            b = b.next();
        }
    };
    check(table);

    // Appending leaves the lines already shown alone.
    doc->firstBlock().setUserState(7);
    add(table[1]);
    backend->Flush();
    check({table[0], table[1], table[2], table[1]});
    EXPECT_EQ(doc->firstBlock().userState(), 7);

    // A changed last line and a clear both rebuild.
    rich->Lines().Delete(3);
    // Replacing the last line counts as a change, not an append, so the document is rebuilt.
    // Clearing works the same way, which is why the marker is gone at the end.
    add(table[0]);
    backend->Flush();
    check({table[0], table[1], table[2], table[0]});
    rich->Lines().Clear();
    add(table[2]);
    backend->Flush();
    check({table[2]});
    EXPECT_NE(doc->firstBlock().userState(), 7);
}

TEST_F(QtBackendTest, PageDownScrollsTheHistoryOnePageAtATime) {
    auto* rich = Add<TRichEdit>("richeditMain", 10, 10, 65, 100);
    // With scroll bars off the policy is AlwaysOff, yet the view still scrolls in code.
    rich->ScrollBars = false;
    for (int i = 0; i < 60; ++i) rich->Lines().Add(std::to_string(i));
    form->Show();
    auto* te = static_cast<QTextEdit*>(W(rich));
    QScrollBar* sb = te->verticalScrollBar();
    EXPECT_EQ(te->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(sb->value(), 0);
    rich->ScrollPageDown();
    backend->Flush();
    // Sixty lines in 100 pixels give more than two pages to scroll through. Each ScrollPageDown
    // moves down exactly one pageStep, so three of them reach 3 * pageStep.
    ASSERT_GT(sb->maximum(), 2 * sb->pageStep());
    EXPECT_EQ(sb->value(), sb->pageStep());
    rich->ScrollPageDown();
    rich->ScrollPageDown();
    backend->Flush();
    EXPECT_EQ(sb->value(), 3 * sb->pageStep());
}

TEST_F(QtBackendTest, AHistoryThatPassesTheFocusOnTakesNoSelectionNoMenuButScrolls) {
    // The history hands the focus to a command outside the client area as it gets it; an
    // ordinary memo keeps it and works as text controls do.
    auto* history = Add<TRichEdit>("richeditMain", 10, 10, 65, 120);
    history->ReadOnly = true;
    history->ScrollBars = false;
    history->Border = false;
    auto* notes = Add<TMemo>("Memo1", 100, 10, 200, 120);
    for (int i = 0; i < 40; ++i) {
        history->Lines().Add("  " + std::to_string(i) + " word");
        notes->Lines().Add(std::to_string(i) + " word");
    }
    auto* command = Add<TButton>("Button11", 900, 10, 75, 25);
    int entered = 0;
    // The first time the history gets the focus, it passes it to the command. The command lies at
    // x 900, outside the client area, so it has no widget and the history keeps no visible focus.
    history->OnEnter = [&](TObject*) {
        ++entered;
        form->FocusControl(command);
    };
    form->Show();
    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window(), kHangGuardMs));
    QWindow* win = Window()->windowHandle();

    struct Case {
        const char* name;
        TMemo* control;
        bool passesFocusOn;
    };
    // The same mouse actions run on both controls. Only the history must ignore them: no selection
    // after a drag or a double click, and no context menu. Its pixels stay as they were, and
    // OnEnter runs once. The memo behaves as an ordinary text control.
    for (const Case& c : {Case{"history", history, true}, Case{"memo", notes, false}}) {
        SCOPED_TRACE(c.name);
        auto* area = static_cast<QAbstractScrollArea*>(W(c.control));
        auto selected = [&] {
            return c.control == history ? static_cast<QTextEdit*>(area)->textCursor().hasSelection()
                                        : static_cast<QPlainTextEdit*>(area)->textCursor().hasSelection();
        };
        // Turns a point inside the control into window coordinates, which the QTest calls on the
        // QWindow take.
        auto at = [&](int x, int y) { return QPoint(c.control->Left() + x, c.control->Top() + y); };
        const QImage before = area->grab().toImage();
        entered = 0;

        QTest::mousePress(win, Qt::LeftButton, {}, at(5, 5));
        QTest::mouseMove(win, at(40, 60));
        QTest::mouseRelease(win, Qt::LeftButton, {}, at(40, 60));
        EXPECT_EQ(selected(), !c.passesFocusOn) << "after a drag";
        EXPECT_EQ(form->ActiveControl(), c.passesFocusOn ? static_cast<TControl*>(command) : c.control);
        EXPECT_EQ(entered, c.passesFocusOn ? 1 : 0);

        QTest::mouseDClick(win, Qt::LeftButton, {}, at(20, 30));
        EXPECT_EQ(selected(), !c.passesFocusOn) << "after a double click";

        QTest::mouseClick(win, Qt::RightButton, {}, at(20, 30));
        QWidget* menu = QApplication::activePopupWidget();
        EXPECT_EQ(menu != nullptr, !c.passesFocusOn) << "a menu after a right click";
        if (menu) menu->close();
        if (c.passesFocusOn) {
            EXPECT_EQ(area->grab().toImage(), before) << "the mouse changed what the history shows";
            EXPECT_EQ(form->ActiveControl(), command);
        }

        // The wheel still scrolls.
        QScrollBar* sb = area->verticalScrollBar();
        const int top = sb->value();
        // One wheel notch towards the user: a vertical angle delta of -120. The view must scroll
        // down, raising the scroll bar's value, on either control.
        QWheelEvent wheel(QPointF(10, 10), area->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &wheel);
        EXPECT_GT(sb->value(), top);
    }
}

// --- colours and captions -----------------------------------------------------------------------

TEST_F(QtBackendTest, ColoursAreDrawnAsSetBlackIncludedAndTheSkinsWhereNeverSet) {
    // Widened to 800 so the three rows of controls fit side by side.
    form->SetClientSize(800, 300);
    const QColor skinText(QRgb(qt::kSkinText)), skinBase(QRgb(qt::kSkinBase)), black(0, 0, 0),
        red(255, 0, 0), white(255, 255, 255), grey(71, 71, 71);
    struct Case {
        const char* name;
        TControl* control;
        std::optional<TColor> colour, fontColour;
        std::optional<QColor> face;  // unchecked where the skin draws a face of its own
        QColor text;
    };
    // Three speed buttons 69 x 69 at x 10, 90 and 170. The memos and edits follow the same pattern
    // on their own rows.
    auto speed = [&](int left) { return Add<TSpeedButton>("sSpeedButton7", left, 10, 69, 69); };
    auto memo = [&](int left) { return Add<TMemo>("Memo1", left, 100, 90, 60); };
    auto edit = [&](int left) { return Add<TEdit>("Edit5", left, 200, 90, 40); };
    const std::vector<Case> cases = {
        {"speed button, never set", speed(10), {}, {}, {}, skinText},
        {"speed button, black", speed(90), {}, clBlack, {}, black},
        {"speed button, red", speed(170), {}, 255, {}, red},
        {"button, black", Add<TButton>("sButton6", 250, 10, 90, 69), {}, clBlack, {}, black},
        {"memo, never set", memo(10), {}, {}, skinBase, skinText},
        {"memo, white with black text", memo(110), clWhite, clBlack, white, black},
        {"memo, black face", memo(210), clBlack, clWhite, black, white},
        {"edit, own grey face", edit(10), 4671303, {}, grey, skinText},
        {"edit, own white face", edit(110), clWhite, {}, white, black},
        {"edit, black text on the skin's face", edit(210), {}, clBlack, skinBase, black},
    };
    for (const Case& c : cases) {
        // A font colour that was never set is passed as clWindowText. The backend must then draw
        // the skin's text colour rather than the one given.
        c.control->SetFont(Font(-32, c.fontColour.value_or(clWindowText)));
        if (c.colour) c.control->SetColor(*c.colour);
        c.control->SetCaption("OK");
        // A memo shows its lines, not a caption, so it gets the same text as a line.
        if (auto* m = dynamic_cast<TMemo*>(c.control)) m->Lines().Add("OK");
    }
    form->Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = W(c.control);
        // Glyphs of this size have many pixels of their very colour; the edges of smoothed ones,
        // a few of any shade between it and the face.
        EXPECT_GT(Pixels(w, c.text), 60);
        // Every colour other than the text and the face must be almost absent. Fewer than six
        // pixels leaves room for a few stray matches.
        for (const QColor& other : {skinText, black, red, white}) {
            if (other != c.text && (!c.face || other != *c.face)) {
                EXPECT_LT(Pixels(w, other), 6) << other.name().toStdString();
            }
        }
        if (c.face) {
            // A face the code set, or the skin's face where it is checked, must cover more than
            // half the widget.
            EXPECT_GT(Pixels(w, *c.face), w->width() * w->height() / 2);
        }
    }

    // The blink: each change of the caption's colour is drawn.
    auto* ok = cases[0].control;
    // The colour alternates between red (255) and black (0). After each flush the new colour must
    // be drawn and the other must have no pixel at all.
    for (TColor colour : {255, 0, 255, 0}) {
        ok->SetFontColor(colour);
        backend->Flush();
        const QColor drawn = colour == 0 ? black : red;
        EXPECT_GT(Pixels(W(ok), drawn), 60) << colour;
        EXPECT_EQ(Pixels(W(ok), drawn == black ? red : black), 0) << colour;
    }
}

TEST_F(QtBackendTest, LabelsShowAnAmpersandAsItCameButtonsTakeItAsTheirAccelerator) {
    auto* label = Add<TLabel>("LabelCasino", 10, 10, 0, 0);
    label->AutoSize = true;
    label->SetColor(clWhite);
    label->SetFont(Font(-16, clBlack, fsUnderline));
    // The label keeps the ampersand as a character. The expected image, drawn with QPainter in the
    // same font, must match the label pixel for pixel.
    label->SetCaption("Cap & four");
    auto* button = Add<TButton>("Button1", 10, 60, 90, 25);
    button->SetCaption("&Go");
    Record(button);
    auto* box = Add<TCheckBox>("CheckBox1", 10, 100, 120, 19);
    box->SetCaption("&Agree");
    form->Show();

    // The label's place and pixels are those of the text as it came.
    const QFont font = qt::ToQFont(label->Font());
    EXPECT_GE(W(label)->width(), QFontMetrics(font).horizontalAdvance("Cap & four"));
    QImage expected(W(label)->size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter p(&expected);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(expected.rect(), Qt::AlignLeft | Qt::AlignTop, "Cap & four");
    p.end();
    EXPECT_EQ(W(label)->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);

    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window(), kHangGuardMs));
    // "&Go" makes G the button's accelerator, so Alt+G clicks it. "&Agree" makes Alt+A tick the
    // box.
    QTest::keyClick(Window(), Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(SpinUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"click"});
    QTest::keyClick(Window(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(SpinUntil([&] { return box->Checked(); }));
}

// --- states of lists and check boxes -------------------------------------------------------------

using testsupport::Contrast;

// The colour most pixels of a rectangle of the image have.
QColor Commonest(const QImage& img, QRect r) {
    // Counts each colour in the rectangle and returns the most frequent one. On a tie, max_element
    // keeps the first in map order, which is the lowest QRgb. The rectangle must not be empty.
    std::map<QRgb, int> n;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++n[img.pixel(x, y)];
    return QColor(std::max_element(n.begin(), n.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
}

// The pixels of a rectangle that read against its face at the given contrast.
std::vector<QPoint> Marks(const QImage& img, QRect r, double ratio) {
    // The face is the rectangle's commonest colour. Every pixel that differs from it by at least
    // the given contrast ratio counts as a mark.
    const QColor face = Commonest(img, r);
    std::vector<QPoint> marks;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Contrast(img.pixelColor(x, y), face) >= ratio) marks.emplace_back(x, y);
    return marks;
}

// The casino list on each kind of face: the skin's, and faces of its own.
const struct ListFace {
    // A face of nullopt leaves the list on the skin's face; otherwise SetColor gives it that
    // colour.
    const char* name;
    std::optional<TColor> face;
} kListFaces[] = {{"the skin's face", {}}, {"own white face", clWhite}, {"own black face", clBlack}};

std::vector<TComboBox*> QtBackendTest::AddCasinoLists() {
    std::vector<TComboBox*> lists;
    for (const ListFace& f : kListFaces) {
        // The lists stand 30 pixels apart, at rows 10, 40 and 70. Each has five items with the
        // first one chosen.
        auto* list = Add<TComboBox>("sComboBox1", 10, 10 + 30 * static_cast<int>(lists.size()), 121, 21);
        for (const char* item : {"Choose Casino", "www.fallowin-casino.com", "www.varnel-casino.com",
                                 "www.corbelle-casino.com", "www.tresmond-casino.com"})
            list->Items().Add(item);
        list->SetItemIndex(0);
        if (f.face) list->SetColor(*f.face);
        lists.push_back(list);
    }
    return lists;
}

TEST_F(QtBackendTest, ListsShowADownArrowThatReadsOnTheirButton) {
    const std::vector<TComboBox*> lists = AddCasinoLists();
    form->Show();
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(kListFaces[i].name);
        auto* box = static_cast<QComboBox*>(W(lists[i]));
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.subControls = QStyle::SC_All;
        // The arrow button's rectangle as the widget's own style lays it out. Only pixels inside
        // it are searched for the arrow.
        const QRect button = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
        ASSERT_FALSE(button.isEmpty());
        // Row by row, the arrow's pixels: one run each, narrowing downwards about one middle.
        std::map<int, std::pair<int, int>> rows;  // y -> first x, last x
        int count = 0;
        for (QPoint p : Marks(box->grab().toImage(), button, 4.5)) {
            auto [it, fresh] = rows.try_emplace(p.y(), p.x(), p.x());
            it->second.first = std::min(it->second.first, p.x());
            it->second.second = std::max(it->second.second, p.x());
            ++count;
        }
        ASSERT_GE(rows.size(), 3u) << "no arrow on the button";
        int width = 0, runs = 0, y = rows.begin()->first;
        // The doubled middle of the top row, first x plus last x, so a middle that falls halfway
        // between two pixels stays exact. For example, a top row from 3 to 9 gives 12, and a row
        // from 5 to 7 also sums to 12, so it is on the middle.
        const int middle2 = rows.begin()->second.first + rows.begin()->second.second;
        for (auto [row, span] : rows) {
            EXPECT_EQ(row, y++) << "the arrow has a gap";
            const int w = span.second - span.first + 1;
            if (width) {
                EXPECT_LT(w, width) << "row " << row << " is no narrower than the one above";
            }
            EXPECT_LE(std::abs(span.first + span.second - middle2), 1) << "row " << row << " is off the middle";
            width = w;
            runs += w;
        }
        // If the count of marks equals the sum of the row widths, every row is one unbroken run.
        // The top row must be at least 5 wide and the last at most 2.
        EXPECT_EQ(count, runs) << "a row of the arrow has a hole";
        EXPECT_GE(rows.begin()->second.second - rows.begin()->second.first + 1, 5);
        EXPECT_LE(width, 2);
    }
}

TEST_F(QtBackendTest, AnOpenListShowsItsCurrentRowWhereverTheKeysOrThePointerTakeIt) {
    const std::vector<TComboBox*> lists = AddCasinoLists();
    form->Show();
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(kListFaces[i].name);
        auto* box = static_cast<QComboBox*>(W(lists[i]));
        // The popup shows through the event loop, so the test waits until the view is visible.
        box->showPopup();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(SpinUntil([&] { return view->isVisible(); }));
        const auto row = [&](int r) { return view->visualRect(view->model()->index(r, 0)); };
        // The Down key moves the current row from 0 to 1. A mouse move to the centre of row 3
        // makes row 3 current.
        const struct {
            const char* how;
            std::function<void()> move;
            int current;
        } moves[] = {
            {"the arrow key", [&] { QTest::keyClick(view, Qt::Key_Down); }, 1},
            {"the pointer",
             [&] { SendMouse(view->viewport(), QEvent::MouseMove, Qt::NoButton, row(3).center(), Qt::NoButton); }, 3},
        };
        for (const auto& m : moves) {
            SCOPED_TRACE(m.how);
            m.move();
            QCoreApplication::processEvents();
            ASSERT_EQ(view->currentIndex().row(), m.current);
            const QImage img = view->viewport()->grab().toImage();
            std::vector<QColor> rows;
            for (int r = 0; r < view->model()->rowCount(); ++r)
                rows.push_back(Commonest(img, row(r).intersected(img.rect())));
            // The current row's text: the commonest colour inside its edge but its background.
            std::map<QRgb, int> inside;
            // One pixel in from each edge of the current row. Its background colour is removed,
            // and the commonest colour left is taken as the text's.
            const QRect current = row(m.current).adjusted(1, 1, -1, -1).intersected(img.rect());
            for (int y = current.top(); y <= current.bottom(); ++y)
                for (int x = current.left(); x <= current.right(); ++x) ++inside[img.pixel(x, y)];
            inside.erase(rows[size_t(m.current)].rgb());
            ASSERT_FALSE(inside.empty()) << "the current row shows no text";
            const auto most = [](auto& a, auto& b) { return a.second < b.second; };
            const auto text = *std::max_element(inside.begin(), inside.end(), most);
            EXPECT_GE(text.second, 40) << "the current row shows no text";
            // The text must read on its row's background at a ratio of at least 4.5. The current
            // row's background must also differ from every other row's by at least 3.0.
            EXPECT_GE(Contrast(QColor(text.first), rows[size_t(m.current)]), 4.5)
                << QColor(text.first).name().toStdString() << " on " << rows[size_t(m.current)].name().toStdString();
            for (int r = 0; r < int(rows.size()); ++r) {
                if (r != m.current) {
                    EXPECT_GE(Contrast(rows[size_t(m.current)], rows[size_t(r)]), 3.0)
                        << "row " << r << ": " << rows[size_t(r)].name().toStdString() << ", the current one "
                        << rows[size_t(m.current)].name().toStdString();
                }
            }
        }
        // Closed before the next list opens, so only one popup is ever open.
        box->hidePopup();
    }
}

TEST_F(QtBackendTest, ATickedBoxShowsATickInItsSquareAndAnUntickedOneShowsNone) {
    struct Case {
        const char* name;
        bool ticked, enabled;
    };
    const std::vector<Case> cases = {
        {"ticked", true, true}, {"not ticked", false, true}, {"ticked, disabled", true, false}, {"not ticked, disabled", false, false}};
    std::vector<TCheckBox*> boxes;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Four boxes 24 pixels apart: ticked or not, each enabled and disabled.
        auto* box = Add<TCheckBox>("CheckBox4", 8, 10 + 24 * static_cast<int>(i), 141, 19);
        box->SetCaption("Install Macromedia Flash");
        box->SetChecked(cases[i].ticked);
        box->SetEnabled(cases[i].enabled);
        boxes.push_back(box);
    }
    form->Show();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto* box = static_cast<QCheckBox*>(W(boxes[i]));
        QStyleOptionButton opt;
        opt.initFrom(box);
        // The indicator's square as the style lays it out. Two pixels are trimmed from each side
        // to leave its border out.
        const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
        ASSERT_GE(square.width(), 9);
        // Inside the square's border.
        const QRect inside = square.adjusted(2, 2, -2, -2);
        const QImage img = box->grab().toImage();
        const std::vector<QPoint> tick = Marks(img, inside, 4.5);
        if (!cases[i].ticked) {
            // In an unticked square, not even a faint pixel may stand out from the face.
            EXPECT_TRUE(Marks(img, inside, 1.05).empty()) << "something is drawn in an unticked square";
            continue;
        }
        // A mark across the square, not a dot and not a filled square.
        ASSERT_GE(tick.size(), 8u);
        // A tick has at least 8 marks and covers less than half the inside, so it is neither a dot
        // nor a filled square. It must span at least half the inside's width and height.
        EXPECT_LT(tick.size(), static_cast<size_t>(inside.width() * inside.height() / 2));
        QRect extent;
        for (QPoint p : tick) extent |= QRect(p, QSize(1, 1));
        EXPECT_GE(extent.width(), inside.width() / 2);
        EXPECT_GE(extent.height(), inside.height() / 2);
    }
}

// --- pictures -----------------------------------------------------------------------------------

TEST_F(QtBackendTest, PicturesAreDrawnAsTheirLayoutSays) {
    // The form is black, so any pixel of a control that the picture does not cover shows black.
    form->Color = clBlack;
    const QColor red(255, 0, 0), black(0, 0, 0);
    struct Case {
        const char* name;
        int w, h;  // the picture's size; the control is 20 x 20
        bool stretch, center, proportional;
        std::vector<std::pair<QPoint, QColor>> expect;
    };
    // The control is 20 x 20. Centred, a 4 x 2 picture sits at 8,9 and covers x 8 to 11, y 9 to
    // 10. Proportional stretching gives 20 x 10 at the top. A 40 x 10 picture shrinks to 20 x 5;
    // centred as well, it covers rows 7 to 11.
    const std::vector<Case> cases = {
        {"top-left, unscaled", 4, 2, false, false, false, {{{0, 0}, red}, {{3, 1}, red}, {{5, 5}, black}}},
        {"centred", 4, 2, false, true, false, {{{9, 9}, red}, {{0, 0}, black}, {{9, 12}, black}}},
        {"stretched", 4, 2, true, false, false, {{{0, 0}, red}, {{19, 19}, red}}},
        {"stretched proportionally", 4, 2, true, false, true, {{{19, 9}, red}, {{10, 15}, black}}},
        {"proportional shrinks a large one", 40, 10, false, false, true, {{{19, 4}, red}, {{10, 10}, black}}},
        {"proportional leaves a small one", 4, 2, false, false, true, {{{3, 1}, red}, {{10, 10}, black}}},
        {"proportional and centred", 40, 10, false, true, true, {{{10, 9}, red}, {{10, 2}, black}}},
    };
    std::vector<TImage*> images;
    for (size_t i = 0; i < cases.size(); ++i) {
        auto* img = Add<TImage>("Image", 10 + 30 * static_cast<int>(i), 10, 20, 20);
        img->Stretch = cases[i].stretch;
        img->Center = cases[i].center;
        img->Proportional = cases[i].proportional;
        img->Picture().SetBitmap(Solid(cases[i].w, cases[i].h, 0xFFFF0000));
        images.push_back(img);
    }
    form->Show();
    // One grab of the whole window. Each expected point is offset by its control's place.
    const QImage shot = Window()->grab().toImage();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        for (const auto& [p, colour] : cases[i].expect)
            EXPECT_EQ(shot.pixelColor(images[i]->Left() + p.x(), images[i]->Top() + p.y()), colour)
                << p.x() << "," << p.y();
    }
}

TEST_F(QtBackendTest, AnimatedPicturesStepThroughTheirFrames) {
    auto* img = Add<TImage>("Image190", 10, 10, 20, 20);
    auto gif = Solid(4, 4, 0xFFFF0000, TGraphic::Kind::Gif);
    // Two identical frames with a 30 ms delay each. The test watches the frame index, not the
    // pixels, and it must wrap from 1 back to 0.
    gif->Frames.push_back(gif->Frames[0]);
    gif->DelaysMs = {30, 30};
    img->Picture().SetBitmap(gif);
    form->Show();
    auto* iw = static_cast<qt::ImageWidget*>(W(img));
    // Waits until the window is exposed before watching the frames.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window(), kHangGuardMs));
    EXPECT_TRUE(SpinUntil([&] { return iw->FrameCount() == 2; }));
    EXPECT_TRUE(SpinUntil([&] { return iw->Frame() == 1; }));
    EXPECT_TRUE(SpinUntil([&] { return iw->Frame() == 0; }));
}

// --- the Flash stand-in -------------------------------------------------------------------------

class RecordingFlash : public TShockwaveFlash {
public:
    using TShockwaveFlash::TShockwaveFlash;
    // Records each message and then passes it to the base class, which is where a message would
    // reach the control's own handling.
    void WndProc(TMessage& m) override {
        seen.push_back(m);
        TShockwaveFlash::WndProc(m);
    }
    std::vector<TMessage> seen;
};

TEST_F(QtBackendTest, FlashPlaceholderHandsWindowsMouseMessagesToWndProc) {
    auto* flash = new RecordingFlash(form);
    flash->SetBounds(10, 10, 120, 60);
    // A path with backslashes. The widget keeps only the file name after the last one.
    flash->SetMovie("\\Brindlemoor\\pics\\_varnel.swf");
    bool genericEvent = false;
    flash->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { genericEvent = true; };
    form->Show();
    auto* fw = static_cast<qt::FlashWidget*>(W(flash));
    ASSERT_NE(fw, nullptr);
    EXPECT_EQ(fw->MovieName(), "_varnel.swf");

    struct Expected {
        unsigned msg;
        uintptr_t w;
        intptr_t l;
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<Expected> expected;
    };
    // The point 10,5 packed with x in the low word and y in the high one, 0x0005000A.
    const intptr_t at = qt::PackPoint(10, 5);
    // WParam holds the buttons held after the event plus the shift and control keys. A release
    // carries no button flag, so a right release with control gives MK_CONTROL alone. Dragged off
    // to x -3, the widget sends a leave and no button-up for the release outside.
    const std::vector<Case> cases = {
        {"left click", [&] { Press(fw, Qt::LeftButton, {10, 5}), Release(fw, Qt::LeftButton, {10, 5}); },
         {{WM_LBUTTONDOWN, MK_LBUTTON, at}, {WM_LBUTTONUP, 0, at}}},
        {"right press with shift", [&] { Press(fw, Qt::RightButton, {10, 5}, Qt::ShiftModifier); },
         {{WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, at}}},
        {"right release with control", [&] { Release(fw, Qt::RightButton, {10, 5}, Qt::ControlModifier); },
         {{WM_RBUTTONUP, MK_CONTROL, at}}},
        {"middle", [&] { Press(fw, Qt::MiddleButton, {10, 5}), Release(fw, Qt::MiddleButton, {10, 5}); },
         {{WM_MBUTTONDOWN, MK_MBUTTON, at}, {WM_MBUTTONUP, 0, at}}},
        {"double click", [&] { DoubleClick(fw, Qt::LeftButton, {10, 5}); },
         {{WM_LBUTTONDOWN, MK_LBUTTON, at},
          {WM_LBUTTONUP, 0, at},
          {WM_LBUTTONDBLCLK, MK_LBUTTON, at},
          {WM_LBUTTONUP, 0, at}}},
        {"move", [&] { SendMouse(fw, QEvent::MouseMove, Qt::NoButton, {7, 40}, Qt::NoButton); },
         {{WM_MOUSEMOVE, 0, qt::PackPoint(7, 40)}}},
        {"leave",
         [&] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(fw, &leave);
         },
         {{CM_MOUSELEAVE, 0, 0}}},
        {"dragged off and released outside",
         [&] {
             Press(fw, Qt::LeftButton, {10, 5});
             SendMouse(fw, QEvent::MouseMove, Qt::NoButton, {-3, 5}, Qt::LeftButton);
             Release(fw, Qt::LeftButton, {-3, 5});
         },
         {{WM_LBUTTONDOWN, MK_LBUTTON, at}, {CM_MOUSELEAVE, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flash->seen.clear();
        c.act();
        ASSERT_EQ(flash->seen.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(flash->seen[i].Msg, c.expected[i].msg) << i;
            EXPECT_EQ(flash->seen[i].WParam, c.expected[i].w) << i;
            EXPECT_EQ(flash->seen[i].LParam, c.expected[i].l) << i;
        }
    }
    // The widget hands its mouse messages to WndProc only. The control's generic OnMouseDown never
    // runs.
    EXPECT_FALSE(genericEvent);
}

TEST(QtConversions, PointsPackAsTwoSixteenBitWords) {
    struct Case {
        int x, y;
        intptr_t packed;
    };
    // x fills the low 16 bits and y the high 16, in two's complement. -3 becomes 0xFFFD and -2
    // becomes 0xFFFE. 70000 is 0x11170, so only 0x1170 is kept, and y = 1 gives 0x00011170.
    // Reading each word back as int16 must give the same value as x or y cut to int16.
    for (const auto& c : std::vector<Case>{{10, 5, 0x0005000A}, {-3, -2, 0xFFFEFFFD}, {0, 0, 0}, {70000, 1, 0x00011170}}) {
        EXPECT_EQ(qt::PackPoint(c.x, c.y), c.packed) << c.x << "," << c.y;
        const auto l = static_cast<uintptr_t>(c.packed);
        EXPECT_EQ(static_cast<int16_t>(l & 0xFFFF), static_cast<int16_t>(c.x));
        EXPECT_EQ(static_cast<int16_t>((l >> 16) & 0xFFFF), static_cast<int16_t>(c.y));
    }
}

TEST(QtConversions, BrowserAddresses) {
    struct Case {
        std::string address;
        QString url;
    };
    // An empty address becomes about:blank. A path becomes a file URL, with backslashes turned
    // into slashes. An http address and about:blank pass through unchanged, query included.
    const std::vector<Case> cases = {
        {"", "about:blank"},
        {"/tmp/help.htm", "file:///tmp/help.htm"},
        {"\\Brindlemoor\\help.htm", "file:///Brindlemoor/help.htm"},
        {"http://127.0.0.1:555/?partner=abc&casino=1", "http://127.0.0.1:555/?partner=abc&casino=1"},
        {"about:blank", "about:blank"},
    };
    for (const auto& c : cases) EXPECT_EQ(qt::BrowserUrl(c.address).toString(), c.url) << c.address;
}

// The browser's engine waits for the window's first paint: what waits for it runs once that
// paint is done, not inside the show; asked for later, it runs at once.
TEST_F(QtBackendTest, WorkWaitingForTheFirstPaintRunsOnceAfterIt) {
    struct PaintCount : QObject {
        int paints = 0;
        // Counts paint events and returns false, so the window still paints as usual.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    form->Show();
    auto* window = static_cast<qt::FormWindow*>(Window());
    window->installEventFilter(&counter);
    std::vector<int> runs;  // the paints seen when each ran
    // Asked for before the first paint, the work must not run inside this call. It runs once a
    // paint has been seen, so the count it records is at least 1.
    window->AfterFirstPaint([&] { runs.push_back(counter.paints); });
    EXPECT_TRUE(runs.empty());
    ASSERT_TRUE(SpinUntil([&] { return !runs.empty(); }));
    EXPECT_GE(runs[0], 1);
    // Asked for after the first paint, it runs without waiting for another one. After a repaint
    // and one pass of events, it has run exactly once.
    window->AfterFirstPaint([&] { runs.push_back(-1); });
    window->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs.back(), -1);
}

// --- timers -------------------------------------------------------------------------------------

TEST_F(QtBackendTest, TimersFireThroughTheGuardUntilDisabled) {
    auto* timer = new TTimer(form);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) {
        // The second tick throws. The guard shows "tick failed." and the timer keeps running. The
        // third tick stops it, so the count stays at 3.
        if (++ticks == 2) throw Exception("tick failed");
        if (ticks == 3) timer->SetEnabled(false);
    };
    // Setting the interval from code makes the backend's timer at once, before the form shows.
    timer->SetInterval(5);  // before the form shows
    ASSERT_NE(backend->TimerOf(timer), nullptr);
    EXPECT_TRUE(SpinUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(backend->TimerOf(timer)->isActive());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "tick failed.");

    // Enabling it again restarts the same timer, and a fourth tick follows.
    timer->SetEnabled(true);
    EXPECT_TRUE(SpinUntil([&] { return ticks >= 4; }));
}

TEST_F(QtBackendTest, TimersUntouchedInCodeStartWhenTheirFormShows) {
    auto* timer = new TTimer(form);
    timer->SetInterval(5);
    // Deleting a control also releases its backend timer.
    delete timer;  // the backend lets go of its timer too
    auto* fresh = new TTimer(form);
    int ticks = 0;
    fresh->OnTimer = [&](TObject*) { ++ticks; };
    // A timer never touched in code has no backend timer until its form shows. Then it starts with
    // an interval of 1000.
    EXPECT_EQ(backend->TimerOf(fresh), nullptr);
    form->Show();
    ASSERT_NE(backend->TimerOf(fresh), nullptr);
    EXPECT_EQ(backend->TimerOf(fresh)->interval(), 1000);
    EXPECT_TRUE(backend->TimerOf(fresh)->isActive());
}

// --- posted events --------------------------------------------------------------------------------

// Events posted from another thread run in whichever loop runs, in the order posted and under
// the guard: the main loop, a modal form's loop, a message box's.
TEST_F(QtBackendTest, PostedEventsRunInTheMainLoopModalLoopsAndMessageBoxes) {
    form->Show();
    std::vector<std::string> ran;
    // The thread captures `event` by reference, which is only sound because join waits for it
    // before `post` returns. Each post is made from another thread, as a feed would do.
    const auto post = [](std::function<void()> event) { std::thread([&] { Application->Post(event); }).join(); };

    post([&] { ran.push_back("one"); });
    post([&] { throw Exception("Feed failed"); });
    post([&] { ran.push_back("two"); });
    // The posts run in order. The one that throws shows its error, and the one after it still
    // runs.
    EXPECT_TRUE(SpinUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "Feed failed.");

    auto* dialog = new TForm(form);
    dialog->SetClientSize(200, 100);
    // Posted from OnShow, the work runs inside ShowModal's own loop. There the dialog is the
    // active modal widget, and the work closes it with mrOk.
    dialog->OnShow = [&](TObject*) {
        post([&] {
            ran.push_back(QApplication::activeModalWidget() == backend->WindowOf(dialog) ? "modal" : "not modal");
            dialog->ModalResult = mrOk;
            dialog->Close();
        });
    };
    EXPECT_EQ(dialog->ShowModal(), mrOk);

    SetDialogHook(nullptr);
    // With the hook off, ShowDialog opens a real box. The posted work runs inside the box's loop
    // and answers Yes.
    post([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ran.push_back(box ? "box" : "no box");
        if (box) box->button(QMessageBox::Yes)->click();
    });
    DialogRequest req;
    req.Buttons = {mrYes, mrNo};
    req.DefaultButton = mrNo;
    req.CancelResult = mrNo;
    EXPECT_EQ(ShowDialog(req), mrYes);
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "two", "modal", "box"}));
}

// --- the window -----------------------------------------------------------------------------------

TEST_F(QtBackendTest, WindowAndFormKeepTheSamePlace) {
    form->Show();
    QWidget* win = Window();
    const TFrameExtents f = Settle();
    form->SetTop(10);
    // Moving the form moves the window, whose geometry is the client area inside the frame.
    EXPECT_EQ(win->geometry(), QRect(100 + f.Left, 10 + f.Top, 400, 300));
    // A height set on the form is the outer height, so the client area loses the frame's top and
    // bottom. The window's minimum and maximum sizes are equal, which fixes its size.
    form->SetHeight(424);  // outer
    EXPECT_EQ(form->ClientHeight(), 424 - f.Top - f.Bottom);
    EXPECT_EQ(form->Height(), 424);
    EXPECT_EQ(win->geometry(), Client(f));
    EXPECT_EQ(win->minimumSize(), win->maximumSize());

    // Moved from outside (by the window manager or the user): the form reads the new place.
    win->setGeometry(QRect(300 + f.Left, 200 + f.Top, 400, form->ClientHeight()));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Left(), 300);
    EXPECT_EQ(form->Top(), 200);
    EXPECT_EQ(win->geometry(), Client(f));
}

TEST_F(QtBackendTest, TheFormsPlaceIsTheOuterCornerOfTheFrameTheWindowGets) {
    form->Show();
    QWidget* win = Window();
    // Without a frame, the design's caption of 24 pixels lies above the client area.
    auto corner = [&] {
        // Without frame margins, the 24-pixel design caption is taken off the client's top to find
        // the outer corner. With margins, the window's frame geometry gives it directly.
        return win->windowHandle()->frameMargins().isNull() ? win->geometry().topLeft() - QPoint(0, 24)
                                                            : win->frameGeometry().topLeft();
    };
    // A window manager frames the window before it maps it, so the frame is there once the window
    // is exposed; the backend then takes that frame and moves the window so that its corner is
    // the form's place.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win, kHangGuardMs));
    auto frameTaken = [&] {
        const QMargins m = win->windowHandle()->frameMargins();
        const TFrameExtents f = form->Frame();
        return m.isNull() ||
               (f.Left == m.left() && f.Top == m.top() && f.Right == m.right() && f.Bottom == m.bottom());
    };
    // Waits until the backend has taken the platform's frame and the outer corner stands at the
    // form's place.
    EXPECT_TRUE(SpinUntil([&] { return frameTaken() && corner() == QPoint(100, 50); }))
        << testing::PrintToString(corner());
    EXPECT_EQ(QPoint(form->Left(), form->Top()), QPoint(100, 50));

    form->SetLeft(140);
    form->SetTop(70);
    // Later moves also land the outer corner at the new place.
    EXPECT_TRUE(SpinUntil([&] { return corner() == QPoint(140, 70); })) << testing::PrintToString(corner());
    EXPECT_EQ(QPoint(form->Left(), form->Top()), QPoint(140, 70));
}

TEST_F(QtBackendTest, AlwaysOnTopNeitherMovesNorHidesTheWindow) {
    form->Show();
    QWidget* win = Window();
    Settle();
    const QRect before = win->geometry();
    form->SetTopmost(true);
    // The stay-on-top flag must reach both the widget and its native window. The window must
    // neither hide nor move when the flag is set or cleared.
    EXPECT_TRUE(win->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(win->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->geometry(), before);
    form->SetTopmost(false);
    EXPECT_FALSE(win->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->geometry(), before);
}

TEST_F(QtBackendTest, CloseBoxAsksTheForm) {
    bool allow = false;
    int closed = 0;
    // OnCloseQuery decides. Refused, the window stays open and OnClose does not run. Allowed, both
    // close and OnClose runs once.
    form->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
    form->OnClose = [&](TObject*) { ++closed; };
    form->Show();
    Window()->close();
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(closed, 0);
    allow = true;
    Window()->close();
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_EQ(closed, 1);
}

TEST_F(QtBackendTest, ModalFormRunsItsOwnLoopUntilClosed) {
    form->Show();
    auto* dialog = new TForm(form);
    dialog->SetCaption("Number");
    dialog->SetClientSize(200, 100);
    bool wasModal = false;
    // A zero timer fires inside ShowModal's loop, where the dialog is the active modal widget.
    // Setting ModalResult and closing ends the loop with that result.
    QTimer::singleShot(0, [&] {
        wasModal = QApplication::activeModalWidget() == backend->WindowOf(dialog);
        dialog->ModalResult = mrYes;
        dialog->Close();
    });
    EXPECT_EQ(dialog->ShowModal(), mrYes);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(backend->WindowOf(dialog)->isVisible());

    // Closed with its close box, it answers Cancel.
    QTimer::singleShot(0, [&] { backend->WindowOf(dialog)->close(); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST_F(QtBackendTest, EndingTheApplicationEndsModalLoopsAndBoxes) {
    form->Show();
    auto* dialog = new TForm(form);
    dialog->SetClientSize(200, 100);
    int answer = -1;
    // The application ends while a modal form shows a message box.
    dialog->OnShow = [&](TObject*) {
        // Inside the modal loop a real box opens. The Terminate queued just before it fires inside
        // the box's own loop. The box then answers its cancel result, mrNo, and the modal form
        // ends as well.
        QTimer::singleShot(0, [&] {
            SetDialogHook(nullptr);
            QTimer::singleShot(0, [] { Application->Terminate(); });
            DialogRequest req;
            req.Buttons = {mrYes, mrNo};
            req.DefaultButton = mrYes;
            req.CancelResult = mrNo;
            answer = ShowDialog(req);
        });
    };
    dialog->ShowModal();
    EXPECT_EQ(answer, mrNo);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_FALSE(backend->WindowOf(dialog)->isVisible());
    // Once ended, no modal loop starts: ShowModal returns before the loop could run the close
    // that would end it. Nothing else in ShowModal handles events.
    dialog->OnShow = nullptr;
    bool closedInside = false;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        closedInside = true;
        dialog->Close();
    });
    closer.start(0);
    dialog->ShowModal();
    EXPECT_FALSE(closedInside) << "a modal loop ran";
    closer.stop();
    // Back to a live application for the tests that follow: Qt forgets an ended loop when its
    // main loop has run.
    Application->Terminated = false;
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST_F(QtBackendTest, MessageBoxesAnswerWithTheButtonTaken) {
    SetDialogHook(nullptr);
    form->Show();
    struct Case {
        const char* name;
        std::vector<int> buttons;
        int def, cancel;
        std::function<void(QMessageBox*)> act;
        int answer;
    };
    // Escape answers with the cancel result, Return with the default button, and closing a box
    // that has only OK answers OK.
    const std::vector<Case> cases = {
        {"yes", {mrYes, mrNo}, mrNo, mrNo, [](QMessageBox* b) { b->button(QMessageBox::Yes)->click(); }, mrYes},
        {"escape", {mrYes, mrNo}, mrNo, mrNo, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, mrNo},
        {"enter takes the default", {mrYes, mrNo}, mrNo, mrNo,
         [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, mrNo},
        {"closed", {mrOk}, mrOk, mrOk, [](QMessageBox* b) { b->close(); }, mrOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // A zero timer fires once the box is modal. It reads the box's title, text and icon, then
        // answers it as the case says.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            c.act(box);
        });
        DialogRequest req;
        req.Title = "Tallyfox";
        req.Text = "Reset all spins?";
        req.Type = TMsgDlgType::mtConfirmation;
        req.Buttons = c.buttons;
        req.DefaultButton = c.def;
        req.CancelResult = c.cancel;
        EXPECT_EQ(ShowDialog(req), c.answer);
        EXPECT_EQ(title, "Tallyfox");
        EXPECT_EQ(text, "Reset all spins?");
        // A confirmation comes out with the question icon.
        EXPECT_EQ(icon, QMessageBox::Question);
    }
}

TEST_F(QtBackendTest, ABoxForAHugeTextFitsTheScreen) {
    SetDialogHook(nullptr);
    form->Show();
    std::string lines, words;
    for (int i = 0; i < 5000; ++i) lines += "line " + std::to_string(i) + "\n";
    for (int i = 0; i < 200000; ++i) words += "word ";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"2,000,000 digits", "'" + std::string(2000000, '7') + "' is not a valid integer value."},
        {"5,000 lines", lines},
        {"a million characters with blanks", words},
        {"markup", "<h1>" + std::string(3000, 'x') + "</h1>"},
    };
    // The screen's available area, which every box must fit inside.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QRect shown;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        // The box must show BoundedDialogText of the text, as plain text, so markup shows as it
        // is. Its frame must fit within the screen's available area.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown = box->frameGeometry();
            text = box->text();
            format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        });
        DialogRequest req;
        req.Title = "Tallyfox";
        req.Text = c.text;
        EXPECT_EQ(ShowDialog(req), mrOk);
        EXPECT_EQ(text.toStdString(), BoundedDialogText(c.text));
        EXPECT_EQ(format, Qt::PlainText);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_LE(shown.width(), screen.width());
        EXPECT_LE(shown.height(), screen.height());
    }
}

// --- the screen ---------------------------------------------------------------------------------

TEST_F(QtBackendTest, ScreenGrabIsExactlyTheAskedSizeWithBlackOffTheScreen) {
    // Red in the low byte, so the grab below reads 0xFFFF0000 in ARGB.
    form->Color = 0x0000FF;  // red
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window(), kHangGuardMs));
    // The client area's left edge at the screen's.
    const TFrameExtents f = Settle();
    // Moving the form to 0,0 puts the client area at the frame's left and top. The point 10,30
    // then lies inside the client area whether a 24-pixel caption is above it or not.
    form->SetLeft(0);
    form->SetTop(0);
    QCoreApplication::processEvents();
    ASSERT_EQ(Window()->geometry().topLeft(), QPoint(f.Left, f.Top));
    Window()->repaint();
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(Screen.Width(), screen->geometry().width());
    EXPECT_EQ(Screen.Height(), screen->geometry().height());

    const TRaster inside = Screen.Grab(10, 30, 8, 4);
    ASSERT_EQ(inside.Width, 8);
    ASSERT_EQ(inside.Height, 4);
    ASSERT_EQ(inside.Pixels.size(), 32u);
    for (uint32_t p : inside.Pixels) EXPECT_EQ(p, 0xFFFF0000u);

    // A rectangle wholly off the screen comes back at its full 80 x 20 size, all black.
    const TRaster away = Screen.Grab(-500, -500, 80, 20);
    ASSERT_EQ(away.Pixels.size(), 1600u);
    for (uint32_t p : away.Pixels) EXPECT_EQ(p, 0xFF000000u);

    // Half off the left edge: the offscreen platform grabs only inside client areas, so this
    // needs the client area at the edge, which a frame prevents.
    if (f.Left != 0) GTEST_SKIP() << "the window has a frame at the screen's edge";
    // The first four columns, x -4 to -1, lie off the screen and are black. The next four are the
    // red client area.
    const TRaster edge = Screen.Grab(-4, 30, 8, 4);
    ASSERT_EQ(edge.Pixels.size(), 32u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(edge.Pixels[static_cast<size_t>(y * 8 + x)], x < 4 ? 0xFF000000u : 0xFFFF0000u) << x << "," << y;
}

// --- the spin message ---------------------------------------------------------------------------

class MessageForm : public TForm {
public:
    // Takes copied data, so the form can receive spin messages.
    explicit MessageForm(TComponent* owner) : TForm(owner) { AcceptsCopyData = true; }
    void WMCopyData(const TCopyData& d) override {
        // Keeps Size bytes of the data as a string. "bad" is kept before it throws, so received
        // lists it too.
        received.emplace_back(reinterpret_cast<const char*>(d.Data), d.Size);
        if (received.back() == "bad") throw Exception("bad spin");
    }
    std::vector<std::string> received;
};

// A send on a thread of its own while the test runs the event loop. The thread is left to
// end with the endpoint where a test fails.
class BackgroundSend {
public:
    // The thread holds its own share of the result, so it writes to live memory even after this
    // object is gone. The result is 0 while sending, 1 on success and -1 on failure.
    BackgroundSend(const std::string& caption, const std::string& text) {
        std::thread([r = result_, caption, text] { *r = SendCopyData(caption, text) ? 1 : -1; }).detach();
    }
    bool Finished() const { return *result_ != 0; }
    bool Ok() const { return *result_ == 1; }

private:
    std::shared_ptr<std::atomic<int>> result_ = std::make_shared<std::atomic<int>>(0);
};

// Windows that take spin messages, with a private runtime folder.
class QtMessageTest : public QtBackendTest {
protected:
    void SetUp() override {
        QtBackendTest::SetUp();
        // Endpoints are made under the runtime folder, so this points them at a temporary folder
        // of this test. The caption carries the process id, so parallel runs never share one.
        env.Set("XDG_RUNTIME_DIR", runtime.path());
        caption = "Tallyfox test " + std::to_string(::getpid());
    }
    MessageForm* Shown() {
        // Owned by the fixture's form and shown at once, so it takes messages for the test's
        // caption.
        auto* f = new MessageForm(form);
        f->SetCaption(caption);
        f->SetClientSize(100, 100);
        f->Show();
        return f;
    }
    testsupport::TempDir runtime;
    testsupport::EnvGuard env;
    std::string caption;
};

TEST_F(QtMessageTest, SpinMessagesReachTheShownWindowInsideItsGuard) {
    MessageForm* target = Shown();
    // The sender reports success even for "bad", whose handler throws inside the guard and leaves
    // one error box.
    for (const std::string data : {"17", "bad"}) {
        SCOPED_TRACE(data);
        BackgroundSend send(caption, data);
        EXPECT_TRUE(SpinUntil([&] { return send.Finished(); }));
        EXPECT_TRUE(send.Ok());
        ASSERT_FALSE(target->received.empty());
        EXPECT_EQ(target->received.back(), data);
    }
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "bad spin.");
    delete target;
}

TEST_F(QtMessageTest, ASenderWaitsThroughAnErrorBoxThatTakesMessagesAndDropsSilentSenders) {
    SetDialogHook(nullptr);
    MessageForm* target = Shown();
    // Inside the box: a silent connection and a second message; the box stays until the
    // window has dropped the one at its deadline and answered the other.
    std::optional<BackgroundSend> inner;
    int silent = -1;
    QElapsedTimer open;
    bool firstWaited = false;
    std::optional<BackgroundSend> first;
    QTimer watch;
    // Every 20 ms, and only while a box is up. The first time, it opens a connection to the
    // endpoint that never writes and starts a second sender. On later ticks, recv returning 0
    // means the window closed the silent connection. Once that has happened and the second sender
    // has finished, or the guard has run out, it notes whether the first sender was still waiting
    // and accepts the box.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (!open.isValid()) {
            open.start();
            silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, MessageEndpointPath(caption).c_str(), sizeof addr.sun_path - 1);
            ::connect(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            inner.emplace(caption, "17");
            return;
        }
        char c;
        const bool dropped = ::recv(silent, &c, 1, MSG_DONTWAIT) == 0;
        if ((dropped && inner->Finished()) || open.elapsed() > kHangGuardMs) {
            firstWaited = dropped && !first->Finished();
            box->accept();
        }
    });
    watch.start(20);
    // "bad" throws in the handler, which opens the box that the watch above acts on.
    first.emplace(caption, "bad");
    // Longer than the box's own guard, so that a hang ends in the box's verdict.
    EXPECT_TRUE(SpinUntil([&] { return first->Finished(); }, 2 * kHangGuardMs));
    EXPECT_TRUE(first->Ok());
    EXPECT_TRUE(firstWaited) << "the sender did not wait for the box, or the silent one was not dropped";
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->Ok());
    // The window took "bad" first and then the "17" sent while the box was up.
    EXPECT_EQ(target->received, (std::vector<std::string>{"bad", "17"}));
    ::close(silent);
    delete target;
}

// Counts the take-over tries of the windows that stand by for a caption's messages, from its
// making on: each try opens the endpoint's lock file beside its socket, which a sender never does.
class TakeOverTries {
public:
    // Watches the socket's folder for opens. A take-over try opens the file named after the
    // socket's stem with ".lock".
    explicit TakeOverTries(const std::string& caption) {
        const std::filesystem::path socket = MessageEndpointPath(caption);
        lock_ = socket.stem().string() + ".lock";
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(::inotify_add_watch(fd_, socket.parent_path().c_str(), IN_OPEN), 0);
    }
    ~TakeOverTries() { ::close(fd_); }
    // Reads every pending event without blocking and counts the opens of the lock file. The total
    // adds up across calls. Each event takes sizeof(inotify_event) plus its name's length.
    int Count() {
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->len > 0 && lock_ == e->name) ++count_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        return count_;
    }

private:
    int fd_ = -1;
    std::string lock_;
    int count_ = 0;
};

TEST_F(QtMessageTest, ASecondWindowTakesTheMessagesAtItsFirstTryWhenTheFirstGoes) {
    // Both windows take the same caption. The first one holds the endpoint, so the message goes to
    // it alone.
    MessageForm* first = Shown();
    MessageForm* second = Shown();
    BackgroundSend one(caption, "1");
    EXPECT_TRUE(SpinUntil([&] { return one.Finished(); }));
    EXPECT_EQ(first->received, std::vector<std::string>{"1"});
    EXPECT_TRUE(second->received.empty());

    delete first;
    // Its window, and with it the endpoint, goes with the deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(std::filesystem::exists(MessageEndpointPath(caption))) << "the first window still holds";
    TakeOverTries tries(caption);
    // Counting starts only now, so every try it counts comes after the first window went.
    ASSERT_TRUE(SpinUntil([&] { return tries.Count() > 0; })) << "the second window never tried";
    // The try has run by now (on this thread): a window that holds tries no more.
    BackgroundSend two(caption, "2");
    EXPECT_TRUE(SpinUntil([&] { return two.Finished(); }));
    // The message reaches the second window, and the count must still be one: its first try took
    // over the endpoint.
    EXPECT_TRUE(two.Ok()) << "the first try after the first window went did not take over";
    EXPECT_EQ(tries.Count(), 1) << "it took more than one try";
    EXPECT_EQ(second->received, std::vector<std::string>{"2"});
    delete second;
}

}  // namespace
