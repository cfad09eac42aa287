// The application's one guard: whatever an event's handler raises, the form's creation handler
// and the main form's first show included, and whatever bringing the changes to the screen
// raises, is shown in one error box and the program goes on with the next event. Events posted
// to the window's thread from any thread run in order on the window's thread under that guard.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "vcl/controls.h"
#include "vcl/forms.h"

namespace {

using namespace vcl;

class PostTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Title = "Tallyfox";
        DialogLog().clear();
        SetDialogHook([](const DialogRequest& r) { return r.DefaultButton; });
    }
    void TearDown() override { SetDialogHook(nullptr); }
};

// A form whose creation handler is given, run as a program's forms run theirs.
class CreatedForm : public TForm {
public:
    explicit CreatedForm(const std::function<void()>& create) : TForm(nullptr) {
        Button = new TButton(this);
        Button->Name = "Button1";
        OnCreate = [create](TObject*) { create(); };
        DoCreate();
    }
    TButton* Button;
};

struct NotAStandardError {};

// The text a standard error's box shows: its own text and a full stop.
std::string BoxTextOf(const std::function<void()>& raise) {
    try {
        raise();
    } catch (const std::exception& e) {
        return std::string(e.what()) + ".";
    }
    return "not raised";
}

// A backend whose next flush raises the error given, as applying a control may (a picture decoded
// for the first time finds no memory); it counts the flushes that went through and the loops run.
class FaultyFlush : public Backend {
public:
    void Flush() override {
        if (auto raise = std::exchange(fault, nullptr)) raise();
        ++flushed;
    }
    void Run() override { ++loops; }
    std::function<void()> fault;
    int flushed = 0;
    int loops = 0;
};

class GuardTest : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        SetBackend(&backend);
    }
    void TearDown() override {
        SetBackend(nullptr);
        Application->MainForm = nullptr;
        Application->Terminated = false;
        PostTest::TearDown();
    }
    FaultyFlush backend;
};

TEST_F(PostTest, EventsFromOtherThreadsRunInOrderOnTheWindowsThreadAtProcessMessages) {
    constexpr int kThreads = 4, kEach = 500;
    const std::thread::id window = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(kThreads);
    bool elsewhere = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                Application->Post([&, t, i] {
                    elsewhere |= std::this_thread::get_id() != window;
                    seen[size_t(t)].push_back(i);
                });
        });
    for (auto& th : threads) th.join();
    for (const auto& s : seen) EXPECT_TRUE(s.empty());  // nothing runs before the window's thread asks

    Application->ProcessMessages();
    EXPECT_FALSE(elsewhere);
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), size_t(kEach));
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(s[size_t(i)], i);
    }
}

TEST_F(PostTest, AnErrorGoesToTheErrorBoxAndTheEventsAfterItStillRun) {
    std::vector<std::string> ran;
    Application->Post([&] { ran.push_back("first"); });
    Application->Post([&] {
        ran.push_back("failing");
        throw Exception("Cannot open file \"x\"");
    });
    Application->Post([&] {
        ran.push_back("third");
        // Posted while the posted events run: it runs in the same turn.
        Application->Post([&] { ran.push_back("posted by the third"); });
    });
    Application->ProcessMessages();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "failing", "third", "posted by the third"}));
    ASSERT_EQ(DialogLog().size(), 1u);
    EXPECT_EQ(DialogLog()[0].Title, "Tallyfox");
    EXPECT_EQ(DialogLog()[0].Text, "Cannot open file \"x\".");
}

TEST_F(GuardTest, EveryKindOfErrorGetsOneBoxAndTheNextEventIsHandled) {
    const auto outOfRange = [] { (void)std::vector<int>().at(3); };
    const auto systemError = [] { throw std::system_error(EACCES, std::generic_category(), "open"); };
    const auto filesystemError = [] { (void)std::filesystem::file_size("/nonexistent/settings.txt"); };
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::string text;
    } const cases[] = {
        {"the layer's", [] { throw EConvertError("'x' is not a valid integer value"); },
         "'x' is not a valid integer value."},
        {"the layer's, ending in a full stop", [] { throw Exception("Stopped."); }, "Stopped."},
        {"std::out_of_range", outOfRange, BoxTextOf(outOfRange)},
        {"std::system_error", systemError, "open: Permission denied."},
        {"std::filesystem::filesystem_error", filesystemError, BoxTextOf(filesystemError)},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, "Out of memory."},
        {"no standard type", [] { throw NotAStandardError(); }, "An unexpected error occurred."},
        {"an int", [] { throw 42; }, "An unexpected error occurred."},
    };
    enum class Where { Creation, Click, Flush };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Where where : {Where::Creation, Where::Click, Where::Flush}) {
            SCOPED_TRACE(where == Where::Creation ? "in the creation handler"
                         : where == Where::Click  ? "in a click"
                                                  : "while the controls are applied after a click");
            DialogLog().clear();
            bool createdToTheEnd = false;
            CreatedForm form([&] {
                if (where == Where::Creation) c.raise();
                createdToTheEnd = true;
            });
            EXPECT_EQ(createdToTheEnd, where != Where::Creation);
            int clicks = 0;
            form.Button->OnClick = [&](TObject*) {
                if (++clicks != 1) return;
                if (where == Where::Click) c.raise();
                if (where == Where::Flush) backend.fault = c.raise;
            };
            UserClick(form.Button);

            ASSERT_EQ(DialogLog().size(), 1u);
            EXPECT_EQ(DialogLog()[0].Title, "Tallyfox");
            EXPECT_EQ(DialogLog()[0].Text, c.text);
            EXPECT_EQ(DialogLog()[0].Type, TMsgDlgType::mtError);
            EXPECT_EQ(DialogLog()[0].Buttons, std::vector<int>{mrOk});

            // The next event runs as if nothing had happened, and its changes are flushed.
            const int flushed = backend.flushed;
            UserClick(form.Button);
            EXPECT_EQ(clicks, 2);
            EXPECT_GT(backend.flushed, flushed);
            EXPECT_EQ(DialogLog().size(), 1u);
        }
    }
}

TEST_F(GuardTest, TheMainFormsFirstShowRunsUnderTheGuard) {
    struct Case {
        const char* what;
        bool inOnShow;  // else while its controls are applied
        bool loopRuns;
    } const cases[] = {
        // A control that cannot be drawn leaves the window to be used.
        {"applying its controls", false, true},
        // A window that could not be shown leaves nothing to use or close.
        {"its OnShow", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogLog().clear();
        backend.loops = 0;
        CreatedForm form([] {});
        form.OnShow = [&](TObject*) {
            if (c.inOnShow) throw std::out_of_range("no such page");
        };
        if (!c.inOnShow) backend.fault = [] { throw std::bad_alloc(); };
        Application->MainForm = &form;
        Application->Terminated = false;
        Application->Run();

        ASSERT_EQ(DialogLog().size(), 1u);
        EXPECT_EQ(DialogLog()[0].Title, "Tallyfox");
        EXPECT_EQ(DialogLog()[0].Text, c.inOnShow ? "no such page." : "Out of memory.");
        EXPECT_EQ(DialogLog()[0].Type, TMsgDlgType::mtError);
        EXPECT_EQ(backend.loops, c.loopRuns ? 1 : 0);
        EXPECT_EQ(Application->Terminated, !c.loopRuns);
        Application->MainForm = nullptr;
    }
}

TEST_F(GuardTest, ABoxThatCannotBeShownLeavesTheProgramGoingOn) {
    SetDialogHook([](const DialogRequest&) -> int { throw std::bad_alloc(); });
    CreatedForm form([] { throw std::runtime_error("failed"); });
    int clicks = 0;
    form.Button->OnClick = [&](TObject*) { ++clicks; };
    UserClick(form.Button);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
