// A feed server that misbehaves: it takes the request and stalls, sends 100 MB, or closes in
// the middle of the body. A run then ends within the window's request time-out and leaves the
// state as a failed request leaves it; the next run with a sound server completes. The same
// holds when the platform fails a run: no thread for its worker, or no way to post an answer.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "support/env.h"
#include "support/feed_run.h"
#include "support/http_server.h"
#include "support/world.h"
#include "tracker/form1.h"
#include "vcl/forms.h"

namespace {

using testsupport::HttpResponse;
using testsupport::HttpServer;

const char* const kFiles[9] = {"/aff/pm.txt", "/aff/1c.txt", "/aff/2c.txt", "/aff/3c.txt", "/aff/4c.txt",
                               "/aff/1b.txt", "/aff/2b.txt", "/aff/3b.txt", "/aff/4b.txt"};
const char* const kBodies[9] = {"1", "Varnel", "Tresmond", "Fallowin", "Corbelle", "1", "2", "3", "4"};

struct Fault {
    const char* name;
    HttpResponse response;
    std::vector<int> files;  // the positions (0..8) of the request that meets it
};

class FeedFaults : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::Application->Title = "Tallyfox";
        vcl::SetDialogHook(nullptr);
        vcl::DialogLog().clear();
        testsupport::LayShippedFiles(cwd.Path());
        for (const char* v : {"BRINDLEMOOR_TRACKING_HOST", "BRINDLEMOOR_SITE_HOST", "BRINDLEMOOR_QORMANDY_HOST"})
            ::setenv(v, "127.0.0.1:9", 1);
        ::setenv("BRINDLEMOOR_REGISTRY", (cwd.Path() / "registry.reg").c_str(), 1);
        ::setenv("BRINDLEMOOR_FEED_HOST", server.HostPort().c_str(), 1);
    }
    void TearDown() override { ::setenv("BRINDLEMOOR_FEED_HOST", "127.0.0.1:9", 1); }

    testsupport::TempCwd cwd;
    HttpServer server;
};

// What the promotion row looks like: visibility, place and caption of the twelve controls
// and the banners' movies.
std::vector<std::string> Row(const tracker::TForm1& f) {
    std::vector<std::string> row;
    for (int s = 1; s <= 4; ++s) {
        for (const vcl::TControl* c : {static_cast<const vcl::TControl*>(f.TextLink(s)),
                                       static_cast<const vcl::TControl*>(f.FlashBanner(s)),
                                       static_cast<const vcl::TControl*>(f.GifBanner(s))})
            row.push_back(std::to_string(c->Visible()) + "@" + std::to_string(c->Top()));
        row.push_back(f.TextLink(s)->Caption());
        row.push_back(f.FlashBanner(s)->Movie());
    }
    return row;
}

// The feed state of a fresh window after one run that failed at kFiles[at]: what came before
// is stored, nothing else.
void ExpectFailedAt(const tracker::TForm1& form, int at) {
    const tracker::FeedState& st = form.Feed;
    EXPECT_EQ(st.Mode, at > 0 ? kBodies[0] : "");
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(st.LinkCaption[i], at > int(1 + i) ? kBodies[1 + i] : "") << i;
        EXPECT_EQ(st.BannerSelector[i], at > int(5 + i) ? kBodies[5 + i] : "") << i;
        EXPECT_EQ(st.ShowFlag[i], "") << i;
        EXPECT_EQ(st.TrackingAddress[i].empty(), at == 0) << i;
    }
}

TEST_F(FeedFaults, AMisbehavingServerCostsAtMostTheTimeOutAndChangesOnlyWhatCameBefore) {
    const std::vector<Fault> faults = {
        {"accepts and stalls", HttpResponse().Stall(), {0, 8}},
        {"sends 100 MB with its length", HttpResponse().Fill(size_t(100) << 20), {0, 1, 8}},
        {"sends 100 MB until it closes", HttpResponse().Fill(size_t(100) << 20).NoLength(), {0, 1, 8}},
        {"closes in the middle of the body", HttpResponse(std::string(4096, 'c')).CloseMidBody(), {0, 1, 8}},
        {"closes in the middle of 100 MB", HttpResponse().Fill(size_t(100) << 20).CloseMidBody(), {0, 5}},
    };
    for (const Fault& fault : faults) {
        for (int at : fault.files) {
            SCOPED_TRACE(std::string(fault.name) + " at " + kFiles[at]);
            for (int i = 0; i < 9; ++i) server.Set(kFiles[i], i == at ? fault.response : HttpResponse(kBodies[i]));
            auto form = std::make_unique<tracker::TForm1>(vcl::Application);
            const std::vector<std::string> rowBefore = Row(*form);
            const int interval = form->Timer2->Interval();
            const int limitMs = form->IdHTTP1->TotalTimeoutMs;

            const auto start = std::chrono::steady_clock::now();
            testsupport::RunFeed(*form);
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            std::cout << "[ figures  ] " << fault.name << " at " << kFiles[at] << ": the run took " << ms
                      << " ms (time-out " << limitMs << " ms)\n";
            // Not a timing test: a run that does not end within the time-out and a wide margin hangs.
            EXPECT_LT(ms, limitMs + 30000);

            // The values fetched before the fault are kept, as after any failed request; nothing
            // else changes and no error is shown.
            ExpectFailedAt(*form, at);
            EXPECT_EQ(form->Timer2->Interval(), interval);
            EXPECT_EQ(Row(*form), rowBefore);
            EXPECT_TRUE(vcl::DialogLog().empty());

            // The server mended, the next tick completes the run.
            server.Set(kFiles[at], HttpResponse(kBodies[at]));
            testsupport::RunFeed(*form);
            EXPECT_EQ(form->Feed.ShowFlag[0], "1");
            EXPECT_EQ(form->Timer2->Interval(), 20 * 60 * 1000);
            EXPECT_EQ(form->Feed.BannerSelector[3], kBodies[8]);
        }
    }
}

// --- the platform fails a run -------------------------------------------------------------------

const auto kNoThreadsLeft = [] { throw std::system_error(EAGAIN, std::generic_category(), "no threads left"); };

// No thread can be made for a run's worker: the run ends at once as a failed one, before any
// request, and Timer2 runs again with the interval it had, before and after a complete run.
TEST_F(FeedFaults, ARunWhoseWorkerCannotStartEndsFailedAndTheNextTickRunsAgain) {
    for (int i = 0; i < 9; ++i) server.Set(kFiles[i], HttpResponse(kBodies[i]));
    auto form = std::make_unique<tracker::TForm1>(vcl::Application);
    for (const int interval : {10000, 20 * 60 * 1000}) {
        SCOPED_TRACE("interval " + std::to_string(interval));
        ASSERT_EQ(form->Timer2->Interval(), interval);
        const tracker::FeedState stateBefore = form->Feed;
        const std::vector<std::string> rowBefore = Row(*form);
        server.ClearLog();

        form->FeedRequests.TestFaults.beforeThreadStart = kNoThreadsLeft;
        form->Timer2->Fire();
        EXPECT_FALSE(form->FeedRequests.Busy());
        EXPECT_TRUE(form->Timer2->Enabled());
        EXPECT_EQ(form->Timer2->Interval(), interval);
        EXPECT_TRUE(server.Requests().empty());
        EXPECT_EQ(form->Feed.Mode, stateBefore.Mode);
        EXPECT_EQ(form->Feed.LinkCaption, stateBefore.LinkCaption);
        EXPECT_EQ(form->Feed.ShowFlag, stateBefore.ShowFlag);
        EXPECT_EQ(Row(*form), rowBefore);
        EXPECT_TRUE(vcl::DialogLog().empty());

        // Threads to be had again: the next tick is a whole run.
        form->FeedRequests.TestFaults.beforeThreadStart = nullptr;
        testsupport::RunFeed(*form);
        EXPECT_EQ(server.Requests().size(), 9u);
        EXPECT_EQ(form->Feed.ShowFlag[3], "1");
        EXPECT_EQ(form->Timer2->Interval(), 20 * 60 * 1000);
        EXPECT_TRUE(form->Timer2->Enabled());
    }
}

// An answer cannot be posted to the window's thread (no memory for the event): the run ends
// there as if that request had failed. The answers before it are stored, nothing after it is
// fetched or stored, the program goes on, and the next run completes. The news of the failure
// is itself posted again until it goes through.
TEST_F(FeedFaults, AnAnswerThatCannotBePostedEndsTheRunAsAFailedRequestWould) {
    struct Case {
        int post;      // the first post that fails, counted from 1
        int failures;  // how many posts in a row fail from there
    };
    std::vector<Case> cases;
    for (int k = 1; k <= 9; ++k) cases.push_back({k, 1});
    cases.push_back({1, 4});
    cases.push_back({6, 3});
    for (int i = 0; i < 9; ++i) server.Set(kFiles[i], HttpResponse(kBodies[i]));
    for (const Case& c : cases) {
        SCOPED_TRACE("post " + std::to_string(c.post) + " fails, " + std::to_string(c.failures) + " in a row");
        auto form = std::make_unique<tracker::TForm1>(vcl::Application);
        const std::vector<std::string> rowBefore = Row(*form);
        server.ClearLog();
        auto posts = std::make_shared<std::atomic<int>>(0);
        form->FeedRequests.TestFaults.beforePost = [posts, c] {
            const int n = ++*posts;
            if (n >= c.post && n < c.post + c.failures) throw std::bad_alloc();
        };

        testsupport::RunFeed(*form);
        const int at = c.post - 1;
        ExpectFailedAt(*form, at);
        EXPECT_EQ(server.Requests().size(), size_t(c.post));
        EXPECT_TRUE(form->Timer2->Enabled());
        EXPECT_EQ(form->Timer2->Interval(), 10000);
        EXPECT_EQ(Row(*form), rowBefore);
        EXPECT_TRUE(vcl::DialogLog().empty());

        form->FeedRequests.TestFaults.beforePost = nullptr;
        testsupport::RunFeed(*form);
        EXPECT_EQ(form->Feed.ShowFlag[0], "1");
        EXPECT_EQ(form->Timer2->Interval(), 20 * 60 * 1000);
    }
}

// The window closes while the news of a failed post cannot be posted either: the worker stops
// trying and the window goes at once.
TEST_F(FeedFaults, TheWindowClosesAtOnceWhileNoAnswerCanBePosted) {
    for (int i = 0; i < 9; ++i) server.Set(kFiles[i], HttpResponse(kBodies[i]));
    auto form = std::make_unique<tracker::TForm1>(vcl::Application);
    auto posts = std::make_shared<std::atomic<int>>(0);
    form->FeedRequests.TestFaults.beforePost = [posts] {
        if (++*posts >= 3) throw std::bad_alloc();
    };
    form->Timer2->Fire();
    // Two answers posted, the third lost, and its news tried again and again.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return *posts >= 6; }));
    EXPECT_TRUE(form->FeedRequests.Busy());
    EXPECT_EQ(form->Feed.LinkCaption[0], kBodies[1]);

    const auto start = std::chrono::steady_clock::now();
    form.reset();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 60000);  // not a timing test: a worker that never stops would hang here
    vcl::Application->ProcessMessages();
    EXPECT_TRUE(vcl::DialogLog().empty());
}

// The program ends (its statics go, the window with them) while a request of the feed waits on a
// server that never answers: it ends at once and cleanly, not after the request's time-out.
TEST_F(FeedFaults, TheProgramEndsAtOnceWhileARequestWaits) {
    const auto start = std::chrono::steady_clock::now();
    const testsupport::ChildResult r = testsupport::RunInChild([]() -> std::string {
        // The child's own server; it lives until the process ends.
        static auto* silent = new HttpServer;
        silent->Set("/aff/pm.txt", HttpResponse().Stall());
        ::setenv("BRINDLEMOOR_FEED_HOST", silent->HostPort().c_str(), 1);
        auto* form = vcl::Application->CreateForm<tracker::TForm1>();
        form->IdHTTP1->ConnectTimeoutMs = 60000;
        form->IdHTTP1->TotalTimeoutMs = 60000;
        form->Timer2->Fire();
        if (!testsupport::PumpUntil([&] { return silent->RequestCount("/aff/pm.txt") == 1; }))
            return "the request never reached the server";
        if (!form->FeedRequests.Busy()) return "the run is not in flight";
        std::exit(0);
    });
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(r.exited && r.status == 0 && r.text.empty()) << r.Describe();
    // The request would have held it for a minute.
    EXPECT_LT(ms, 30000);
}

}  // namespace
