// Events posted to the window's thread: from any thread, run in order on the window's thread
// under the application's guard.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

}  // namespace
