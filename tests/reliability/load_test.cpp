// Load: 100,000 spin messages sent as fast as the senders can over the window's message socket,
// then undo. Every spin is counted once, a probe message is answered while the load runs, and
// the memory grows by what the spin lists hold; messages that enter nothing hold nothing. The
// window's thread is the test's own thread, taking the socket and dispatching each message as
// the program's message loop does.
//
// BRINDLEMOOR_LOAD_SPINS sets another number of messages (the sanitizer build runs fewer).
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/spin.h"
#include "support/world.h"
#include "tracker/form1.h"
#include "vcl/forms.h"
#include "vcl/messaging.h"

namespace {

using Clock = std::chrono::steady_clock;

long RssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The least heap the lines of a list take: one string object per line, and the characters of a
// line too long for the string's own buffer.
size_t HeldBytes(const vcl::TStrings& s) {
    size_t n = 0;
    for (const auto& l : s.Lines()) n += sizeof(std::string) + (l.size() > 15 ? l.size() + 1 : 0);
    return n;
}

int Messages() {
    const char* v = std::getenv("BRINDLEMOOR_LOAD_SPINS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 100000;
}

// AddressSanitizer keeps freed memory in quarantine, so the resident size says nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif
#else
constexpr bool kMemoryMeasured = true;
#endif

std::string SpinText(int k) { return k == 37 ? std::string("0") : k == 38 ? std::string("00") : std::to_string(k); }

// A headless window in a temporary folder whose message socket the test's thread serves.
class LoadWorld {
public:
    LoadWorld() {
        testsupport::LayShippedFiles(cwd.Path());
        const auto runtime = cwd.Path() / "run";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("BRINDLEMOOR_REGISTRY", (cwd.Path() / "registry.reg").c_str(), 1);
        vcl::Application->Title = "Tallyfox";
        vcl::SetDialogHook(nullptr);
        vcl::DialogLog().clear();
        vcl::BalloonLog().clear();
        form = std::make_unique<tracker::TForm1>(vcl::Application);
        open = endpoint.Open(form->Caption(), [this](const std::string& data) {
            vcl::Application->Dispatch([&] {
                vcl::TCopyData cd;
                cd.Data = reinterpret_cast<const uint8_t*>(data.data());
                cd.Size = data.size();
                form->WMCopyData(cd);
            });
        });
    }
    ~LoadWorld() {
        form.reset();
        endpoint.Close();
    }

    struct Result {
        int failures = 0;
        std::string firstError;
        double seconds = 0;
        std::vector<double> probeMs;  // sorted
        double referenceMs = 0;       // the worst a thread of this test overslept a 20 ms sleep meanwhile
        double windowCpuMs = 0;       // the most processor time the window's thread used while a probe waited
        double Max() const { return probeMs.empty() ? 0 : probeMs.back(); }
        double P99() const { return probeMs.empty() ? 0 : probeMs[size_t(double(probeMs.size() - 1) * 0.99)]; }
    };

    // Each sender sends its texts one after another, each waiting for its answer, while a probe
    // asks "probe" every 20 ms and times the answer, and a reference thread that only sleeps
    // 20 ms at a time times how late the machine wakes it; this thread serves the window.
    Result Drive(const std::vector<std::vector<std::string>>& senders) {
        Result r;
        // The window's own work, which a busy machine does not lengthen.
        clockid_t windowClock;
        pthread_getcpuclockid(pthread_self(), &windowClock);
        auto windowCpuMs = [&] {
            timespec t{};
            clock_gettime(windowClock, &t);
            return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
        };
        std::atomic<int> running{int(senders.size())};
        std::atomic<bool> done{false};
        std::mutex mu;
        auto send = [&](const std::string& text) {
            vcl::String error;
            if (!vcl::SendCopyData(form->Caption(), text, &error)) {
                std::lock_guard<std::mutex> lock(mu);
                if (r.failures++ == 0) r.firstError = error;
                return false;
            }
            return true;
        };
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (const auto& texts : senders)
            threads.emplace_back([&] {
                for (const auto& t : texts) send(t);
                --running;
            });
        threads.emplace_back([&] {
            while (running > 0) {
                const double cpu0 = windowCpuMs();
                const auto t0 = Clock::now();
                const bool ok = send("probe");
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                const double cpu = windowCpuMs() - cpu0;
                if (ok && running > 0) {
                    std::lock_guard<std::mutex> lock(mu);
                    r.probeMs.push_back(ms);
                    r.windowCpuMs = std::max(r.windowCpuMs, cpu);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            done = true;
        });
        threads.emplace_back([&] {
            while (running > 0) {
                const auto t0 = Clock::now();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const double late = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() - 20;
                r.referenceMs = std::max(r.referenceMs, late);
            }
        });
        while (!done) endpoint.Poll(5);
        for (auto& t : threads) t.join();
        r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::sort(r.probeMs.begin(), r.probeMs.end());
        return r;
    }

    // One message, served until it is answered; returns the seconds it took.
    double SendOne(const std::string& text) {
        std::atomic<bool> answered{false};
        std::thread t([&] {
            vcl::String error;
            EXPECT_TRUE(vcl::SendCopyData(form->Caption(), text, &error)) << error;
            answered = true;
        });
        const auto start = Clock::now();
        while (!answered) endpoint.Poll(5);
        t.join();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    testsupport::TempCwd cwd;
    std::unique_ptr<tracker::TForm1> form;
    vcl::MessageEndpoint endpoint;
    bool open = false;
};

TEST(Load, HundredThousandSpinMessagesThenUndo) {
    const int total = Messages();
    LoadWorld w;
    ASSERT_TRUE(w.open);

    // Two senders, each a fixed pseudo-random sequence of every spin value.
    std::vector<std::vector<std::string>> senders(2);
    std::map<std::string, int> sent;
    std::mt19937 random(4711);
    for (int i = 0; i < total; ++i) {
        const std::string v = SpinText(std::uniform_int_distribution<int>(1, 38)(random));
        senders[size_t(i % 2)].push_back(v);
        ++sent[v];
    }
    const long rssStart = RssKb();
    const LoadWorld::Result r = w.Drive(senders);
    const long rssLoaded = RssKb();
    ASSERT_EQ(r.failures, 0) << r.firstError;

    // Every spin counted once.
    const vcl::TStrings& numbers = w.form->Memo3->Lines();
    ASSERT_EQ(numbers.Count(), total);
    std::map<std::string, int> entered;
    for (const auto& n : numbers.Lines()) ++entered[n];
    EXPECT_EQ(entered, sent);
    int red = 0, black = 0;
    for (const auto& [v, c] : sent)
        if (v != "0" && v != "00") (common::IsRed(std::stoi(v)) ? red : black) += c;
    EXPECT_EQ(w.form->Lbl(10)->Caption(), std::to_string(red));
    EXPECT_EQ(w.form->Lbl(11)->Caption(), std::to_string(black));
    EXPECT_EQ(w.form->Lbl(14)->Caption(), std::to_string(sent["0"]));
    EXPECT_EQ(w.form->Lbl(15)->Caption(), std::to_string(sent["00"]));

    // Undo takes exactly the last spin back.
    const std::string last = numbers[total - 1];
    const double undoSeconds = w.SendOne("undo");
    const long rssUndone = RssKb();
    ASSERT_EQ(numbers.Count(), total - 1);
    --entered[last];
    std::map<std::string, int> after;
    for (const auto& n : numbers.Lines()) ++after[n];
    for (const auto& [v, c] : entered) EXPECT_EQ(after[v], c) << v;

    // What the spins hold: the lines of every list of the window.
    size_t held = 0;
    for (const vcl::TStrings* s : {&w.form->Memo1->Lines(), &w.form->Memo2->Lines(), &w.form->Memo3->Lines(),
                                   &w.form->Memo4->Lines(), &w.form->RichEdit1->Lines(), &w.form->RichEdit2->Lines(),
                                   &w.form->RichEdit3->Lines(), &w.form->richeditMain->Lines()})
        held += HeldBytes(*s);
    std::cout << "[ figures  ] " << total << " spin messages from 2 senders in " << r.seconds << " s ("
              << int(total / r.seconds) << " a second); " << r.probeMs.size()
              << " probes answered during the load, slowest " << r.Max() << " ms, 99th percentile " << r.P99()
              << " ms (a sleeping thread woken at worst " << r.referenceMs << " ms late; the window worked at most "
              << r.windowCpuMs << " ms while one waited); undo over " << total - 1 << " spins took " << undoSeconds
              << " s\n";
    if (kMemoryMeasured)
        std::cout << "[ figures  ] memory: " << rssStart / 1024 << " MB before, " << rssLoaded / 1024
              << " MB after the load, " << rssUndone / 1024 << " MB after undo; the lists hold at least "
              << held / 1024 / 1024 << " MB (" << held / size_t(total) << " bytes a spin)\n";

    EXPECT_FALSE(r.probeMs.empty());
    // Not a timing test: only a window that stops answering fails here, not a busy machine. A
    // probe waits for at most the two senders' messages before it: a second of the window's
    // own processor time meanwhile is a window that works on without answering.
    EXPECT_LT(r.windowCpuMs, 1000.0);
    // The wait itself, which a busy machine lengthens: a probe's answer wakes several threads
    // in turn, each of which the machine may keep waiting as long as it kept the reference
    // thread, and the window's, busy with the senders, longer for its share of a processor (up
    // to 11 times the reference's worst under a load of 50 on 8 cores). Only a window that
    // blocks goes beyond 20 times that and 10 s.
    EXPECT_LT(r.Max(), 10000 + 20 * r.referenceMs)
        << "a sleeping thread of this test was woken at worst " << r.referenceMs << " ms late";
    // Growth beyond twice what the lists hold (vectors grow by doubling) and a margin for the
    // allocator is memory the spins do not explain.
    const long grown = rssUndone - rssStart;
    if (kMemoryMeasured) {
        EXPECT_LT(grown, long(2 * held / 1024) + 16 * 1024)
            << "grew " << grown << " KB; the lists hold " << held / 1024 << " KB";
    }
}

TEST(Load, MessagesThatEnterNothingHoldNothing) {
    const int total = Messages();
    LoadWorld w;
    ASSERT_TRUE(w.open);
    // Texts that are no spin, up to the longest the window takes and beyond.
    std::vector<std::vector<std::string>> senders(2);
    for (int i = 0; i < total; ++i)
        senders[size_t(i % 2)].push_back(i % 3 == 0 ? std::string(120, char('a' + i % 26)) : i % 3 == 1 ? "37" : "x" + std::to_string(i));
    // A first round lets the allocator settle; the second must not grow.
    w.Drive({std::vector<std::string>(senders[0].begin(), senders[0].begin() + std::min<size_t>(2000, senders[0].size()))});
    const long rssStart = RssKb();
    const LoadWorld::Result r = w.Drive(senders);
    const long rssEnd = RssKb();
    ASSERT_EQ(r.failures, 0) << r.firstError;
    EXPECT_EQ(w.form->Memo3->Lines().Count(), 0);
    std::cout << "[ figures  ] " << total << " messages that enter nothing in " << r.seconds << " s";
    if (kMemoryMeasured) std::cout << "; memory " << rssStart / 1024 << " MB before, " << rssEnd / 1024 << " MB after";
    std::cout << "\n";
    if (kMemoryMeasured) {
        EXPECT_LT(rssEnd - rssStart, 4 * 1024) << "grew " << rssEnd - rssStart << " KB holding nothing";
    }
}

}  // namespace
