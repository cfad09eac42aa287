// The feed's requests off the window's thread: a handler that fails ends the list at once (the
// request still waiting is given up), its error reaches the error box, and the next list runs
// with the same client.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "promotion/feed_fetch.h"
#include "support/feed_run.h"
#include "support/form_fixture.h"
#include "support/http_server.h"

namespace {

using testsupport::HttpResponse;
using testsupport::HttpServer;

TEST(FeedFetch, AFailingHandlerEndsTheListAndTheNextListStillRuns) {
    testsupport::DialogRecorder dialogs;
    vcl::Application->Title = "Tallyfox";
    HttpServer server;
    server.Set("/a", HttpResponse("A"));
    server.Set("/b", HttpResponse("B"));
    server.Set("/slow", HttpResponse("late").Held());
    vcl::TIdHTTP client(nullptr);
    client.TotalTimeoutMs = 60000;
    promotion::FeedFetch fetch;
    std::vector<std::string> steps, ends;
    const auto step = [&](size_t i, std::string body) {
        steps.push_back(std::to_string(i) + ":" + body);
        if (body == "B") throw vcl::Exception("Bad body");
    };
    const auto end = [&](bool complete) { ends.push_back(complete ? "complete" : "ended early"); };

    // The third request waits on the server when the second answer's handler fails.
    fetch.Start(client, {server.Url("/a"), server.Url("/b"), server.Url("/slow"), server.Url("/a")}, step, end);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !fetch.Busy(); }));
    EXPECT_EQ(steps, (std::vector<std::string>{"0:A", "1:B"}));
    EXPECT_EQ(ends, std::vector<std::string>{"ended early"});
    EXPECT_EQ(dialogs.Errors(), std::vector<std::string>{"Bad body."});

    // The next list does not wait for the request the failure left on the server.
    steps.clear();
    ends.clear();
    const auto start = std::chrono::steady_clock::now();
    fetch.Start(client, {server.Url("/a"), server.Url("/slow")}, step, end);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));  // not the minute's time-out
    server.Release();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !fetch.Busy(); }));
    EXPECT_EQ(steps, (std::vector<std::string>{"0:A", "1:late"}));
    EXPECT_EQ(ends, std::vector<std::string>{"complete"});
}

}  // namespace
