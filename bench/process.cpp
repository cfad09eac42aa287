// The real assistant as a player meets it: the time from starting the program to its window
// on the screen, and its resident memory before and after a long session of spins.
// Needs an X display (scripts/bench starts Xvfb) and the staged installed folder.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "vcl/messaging.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path& BuildDir() {
    static const fs::path dir = fs::canonical("/proc/self/exe").parent_path().parent_path();
    return dir;
}

// A private copy of the staged installed folder, made once.
const fs::path& StagedCopy() {
    static const fs::path dir = [] {
        char tmpl[] = "/tmp/brindlemoor-bench-stage-XXXXXX";
        const fs::path d = ::mkdtemp(tmpl);
        fs::copy(BuildDir() / "stage" / "Brindlemoor", d / "Brindlemoor", fs::copy_options::recursive);
        return d / "Brindlemoor";
    }();
    return dir;
}

bool IsAssistantWindow(Display* dpy, Window w) {
    XTextProperty prop;
    if (!XGetWMName(dpy, w, &prop) || !prop.value) return false;
    const bool match = std::string(reinterpret_cast<char*>(prop.value), prop.nitems) == "Tallyfox 1.0";
    XFree(prop.value);
    return match;
}

class Assistant {
public:
    // Starts the program in the staged copy and waits until its window is mapped.
    Assistant() {
        dpy_ = XOpenDisplay(nullptr);
        if (!dpy_) throw std::runtime_error("no X display (DISPLAY is not set)");
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        XSync(dpy_, False);
        const auto start = Clock::now();
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(StagedCopy().c_str()) != 0) _exit(127);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl("./brindlemoor.exe", "brindlemoor.exe", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (;;) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            if (ev.type == MapNotify && IsAssistantWindow(dpy_, ev.xmap.window)) break;
            if (std::chrono::duration<double>(Clock::now() - start).count() > 60)
                throw std::runtime_error("the window did not appear");
        }
        shownAfter_ = std::chrono::duration<double>(Clock::now() - start).count();
    }
    ~Assistant() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        XCloseDisplay(dpy_);
    }
    double ShownAfter() const { return shownAfter_; }
    long ResidentKiB() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        return -1;
    }

private:
    Display* dpy_ = nullptr;
    pid_t pid_ = -1;
    double shownAfter_ = 0;
};

void BM_StartupToWindowShown(benchmark::State& state) {
    for (auto _ : state) {
        Assistant a;
        state.SetIterationTime(a.ShownAfter());
    }
}
BENCHMARK(BM_StartupToWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ResidentMemoryAfterSpins(benchmark::State& state) {
    for (auto _ : state) {
        Assistant a;
        // Let the start settle (the help page loads in the background).
        ::usleep(1500 * 1000);
        const long before = a.ResidentKiB();
        for (int i = 0; i < state.range(0); ++i) {
            vcl::String error;
            if (!vcl::SendCopyData("Tallyfox 1.0", std::to_string(i % 37), &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        const long after = a.ResidentKiB();
        state.counters["rss_start_MiB"] = double(before) / 1024;
        state.counters["rss_after_MiB"] = double(after) / 1024;
        state.counters["growth_MiB"] = double(after - before) / 1024;
    }
}
BENCHMARK(BM_ResidentMemoryAfterSpins)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
