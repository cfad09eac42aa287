// The spin-message endpoint: what a sender waits for beside connections that send nothing,
// what one message costs the window's thread, and how soon a standing-by window takes over.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vcl/messaging.h"

namespace {

using Clock = std::chrono::steady_clock;

// A private runtime folder and a caption of our own, so that no running assistant is reached.
const std::string& Caption() {
    static const std::string caption = [] {
        char tmpl[] = "/tmp/brindlemoor-bench-run-XXXXXX";
        ::setenv("XDG_RUNTIME_DIR", ::mkdtemp(tmpl), 1);
        return "Tallyfox benchmark " + std::to_string(::getpid());
    }();
    return caption;
}

int Connect(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A sender's call, from connecting to the answer, while the window's thread serves the
// endpoint and N connections sit silent beside it (a long deadline keeps them all there).
void BM_RoundTripBesideSilentSenders(benchmark::State& state) {
    vcl::MessageEndpoint ep(3600 * 1000);
    int handled = 0;
    if (!ep.Open(Caption(), [&](const std::string&) { ++handled; })) {
        state.SkipWithError("cannot open the endpoint");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread window([&] {
        while (!stop) ep.Poll(20);
    });
    std::vector<int> silent;
    for (int i = 0; i < state.range(0); ++i) silent.push_back(Connect(ep.Path()));
    for (auto _ : state) {
        if (!vcl::SendCopyData(Caption(), "17")) {
            state.SkipWithError("the message was not answered");
            break;
        }
    }
    stop = true;
    window.join();
    for (int fd : silent) ::close(fd);
    state.SetItemsProcessed(handled);
}
BENCHMARK(BM_RoundTripBesideSilentSenders)->ArgName("silent")->Arg(0)->Arg(5)->Arg(63)->UseRealTime();

// The window thread's share of one message: taking the connection, reading it, running a
// handler that does nothing and answering. The sender's side runs on the same thread,
// outside the measured time.
void BM_WindowThreadPerMessage(benchmark::State& state) {
    vcl::MessageEndpoint ep;
    int handled = 0;
    if (!ep.Open(Caption(), [&](const std::string&) { ++handled; })) {
        state.SkipWithError("cannot open the endpoint");
        return;
    }
    for (auto _ : state) {
        const int fd = Connect(ep.Path());
        (void)!::send(fd, "17", 2, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        const int before = handled;
        const auto t0 = Clock::now();
        while (handled == before) ep.HandleReady();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        char answer[4];
        (void)!::recv(fd, answer, sizeof answer, MSG_WAITALL);
        ::close(fd);
    }
    state.SetItemsProcessed(handled);
}
BENCHMARK(BM_WindowThreadPerMessage)->UseManualTime();

// The window thread's share of one long message (70,000 bytes, 8 MiB), sent from another
// thread: the time inside the endpoint's calls until it has been handled, and the longest
// single call of a message (mean over the messages), which the read bound per call keeps short
// however long the message.
void BM_WindowThreadPerLongMessage(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'q');
    vcl::MessageEndpoint ep;
    int handled = 0;
    if (!ep.Open(Caption(), [&](const std::string&) { ++handled; })) {
        state.SkipWithError("cannot open the endpoint");
        return;
    }
    double longestSum = 0;
    for (auto _ : state) {
        std::thread sender([&] { vcl::SendCopyData(Caption(), text); });
        const int before = handled;
        double busy = 0, longest = 0;
        while (handled == before) {
            pollfd p{ep.Fd(), POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) break;
            const auto t0 = Clock::now();
            ep.HandleReady();
            const double call = std::chrono::duration<double>(Clock::now() - t0).count();
            busy += call;
            longest = std::max(longest, call);
        }
        sender.join();
        longestSum += longest;
        state.SetIterationTime(busy);
    }
    state.counters["longest_call_ms"] = benchmark::Counter(longestSum * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowThreadPerLongMessage)
    ->ArgName("bytes")
    ->Arg(70000)
    ->Arg(8 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// From the holder's close to the standing-by endpoint holding, driven as an event loop
// drives it.
void BM_TakeOver(benchmark::State& state) {
    for (auto _ : state) {
        vcl::MessageEndpoint holder, standby;
        holder.Open(Caption(), nullptr);
        if (standby.Open(Caption(), nullptr)) {
            state.SkipWithError("the second endpoint did not stand by");
            return;
        }
        // The holder goes at a random point of the standby's retry period.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::rand() % vcl::MessageEndpoint::kTakeOverRetryMs));
        holder.Close();
        const auto t0 = Clock::now();
        while (!standby.Holding()) standby.Poll(1000);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}
BENCHMARK(BM_TakeOver)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
