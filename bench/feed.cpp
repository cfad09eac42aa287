// What a feed run costs the window while its server is slow: how long the tick holds the
// window's thread, the window thread's CPU per run (the CPU column: Google Benchmark times the
// benchmark's own thread), and how late the window's event loop answers while the run is in
// flight: an event posted from another thread (a spin message arrives this way) and a 1 ms
// timer. The window's real loop runs (Qt, offscreen); each of the nine files answers after the
// given delay.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "session.h"
#include "support/http_server.h"
#include "vcl/qt/qt_backend.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::HttpResponse;
using testsupport::HttpServer;

const char* const kFiles[9] = {"/aff/pm.txt", "/aff/1c.txt", "/aff/2c.txt", "/aff/3c.txt", "/aff/4c.txt",
                               "/aff/1b.txt", "/aff/2b.txt", "/aff/3b.txt", "/aff/4b.txt"};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void UseQt() {
    static vcl::qt::QtBackend* backend = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "bench_feed";
        static char* argv[] = {name, nullptr};
        return new vcl::qt::QtBackend(argc, argv);
    }();
    vcl::SetBackend(backend);
}

// A main window whose feed server answers every file after `delayMs`.
struct FeedWorld {
    explicit FeedWorld(int delayMs) {
        UseQt();
        for (int i = 0; i < 9; ++i) server.Set(kFiles[i], HttpResponse(i == 0 ? "1" : "x").Delay(delayMs));
        ::setenv("BRINDLEMOOR_FEED_HOST", server.HostPort().c_str(), 1);
        session = std::make_unique<bench::Session>();
    }
    ~FeedWorld() {
        session.reset();
        ::setenv("BRINDLEMOOR_FEED_HOST", "127.0.0.1:9", 1);
        vcl::SetBackend(nullptr);
    }
    tracker::TForm1& Form() { return *session->form; }

    // One tick and the window's loop until the run has ended; `onTick` runs every `tickMs`
    // meanwhile. Returns how long the tick itself took.
    template <class F>
    Clock::duration Run(int tickMs, F onTick) {
        tracker::TForm1& form = Form();
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            onTick();
            if (!form.FeedRequests.Busy()) loop.quit();
        });
        const auto start = Clock::now();
        form.Timer2->Fire();
        const auto tickTime = Clock::now() - start;
        tick.start(tickMs);
        loop.exec();
        if (form.Feed.ShowFlag[0] != "1") throw std::runtime_error("the feed run did not complete");
        return tickTime;
    }

    HttpServer server;
    std::unique_ptr<bench::Session> session;
};

// The window's thread per run; the loop only looks every 10 ms whether the run has ended.
void BM_FeedRunWindowThread(benchmark::State& state) {
    FeedWorld world(int(state.range(0)));
    Clock::duration wall{}, ticks{};
    for (auto _ : state) {
        const auto start = Clock::now();
        ticks += world.Run(10, [] {});
        wall += Clock::now() - start;
    }
    state.counters["tick_ms"] = Ms(ticks) / double(state.iterations());
    state.counters["run_ms"] = Ms(wall) / double(state.iterations());
}
BENCHMARK(BM_FeedRunWindowThread)->ArgName("delay_ms")->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

// How late the loop answers while a run is in flight: events posted every 2 ms by another
// thread, and a 1 ms timer (its longest gap between two ticks).
void BM_EventLatencyDuringFeedRun(benchmark::State& state) {
    FeedWorld world(int(state.range(0)));
    std::vector<double> latencies;
    double longestGap = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::thread poster([&] {
            while (!stop) {
                const auto sent = Clock::now();
                vcl::Application->Post([&latencies, sent] { latencies.push_back(Ms(Clock::now() - sent)); });
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        auto last = Clock::now();
        world.Run(1, [&] {
            const auto now = Clock::now();
            longestGap = std::max(longestGap, Ms(now - last));
            last = now;
        });
        stop = true;
        poster.join();
        vcl::Application->ProcessMessages();
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["events"] = double(latencies.size());
    state.counters["event_median_ms"] = latencies[latencies.size() / 2];
    state.counters["event_p99_ms"] = latencies[latencies.size() * 99 / 100];
    state.counters["event_max_ms"] = latencies.back();
    state.counters["timer_longest_gap_ms"] = longestGap;
}
BENCHMARK(BM_EventLatencyDuringFeedRun)
    ->ArgName("delay_ms")
    ->Arg(0)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
