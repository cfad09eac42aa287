// The real assistant as a player meets it: the time from starting the program to its window on
// the screen, beside two reference windows of the same client size started the same way (a bare
// Qt Widgets window, and the same with one hidden web view whose engine runs); its resident
// memory beside theirs, and after a long session of spins.
// Needs an X display with the DAMAGE extension (scripts/bench starts Xvfb), the staged installed
// folder and the reference programs (bench/reference).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/messaging.h"

// Debian ships the DAMAGE extension's header only in libxdamage-dev; these are the two calls and
// the event used here, as libXdamage declares them.
extern "C" {
using Damage = XID;
struct XDamageNotifyEvent {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Drawable drawable;
    Damage damage;
    int level;
    Bool more;
    Time timestamp;
    XRectangle area;
    XRectangle geometry;
};
Bool XDamageQueryExtension(Display* dpy, int* event_base, int* error_base);
Damage XDamageCreate(Display* dpy, Drawable drawable, int level);
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDamageReportRawRectangles = 0;
constexpr int kDamageNotify = 0;  // from the extension's first event

const fs::path& BuildDir() {
    static const fs::path dir = fs::canonical("/proc/self/exe").parent_path().parent_path();
    return dir;
}

// A private copy of the staged installed folder, made once and removed at exit.
const fs::path& StagedCopy() {
    static const struct Copy {
        fs::path root;
        Copy() {
            char tmpl[] = "/tmp/brindlemoor-bench-stage-XXXXXX";
            root = ::mkdtemp(tmpl);
            fs::copy(BuildDir() / "stage" / "Brindlemoor", root / "Brindlemoor", fs::copy_options::recursive);
        }
        ~Copy() {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    } copy;
    static const fs::path dir = copy.root / "Brindlemoor";
    return dir;
}

struct Program {
    fs::path dir;       // started in this folder
    std::string file;   // relative to dir
    std::string title;  // its window's caption
};

const Program& Assistant() {
    static const Program p{StagedCopy(), "./brindlemoor.exe", "Tallyfox 1.0"};
    return p;
}
const Program& BareWindow() {
    static const Program p{BuildDir() / "bench", "./reference_window", "Reference window"};
    return p;
}
const Program& WebViewWindow() {
    static const Program p{BuildDir() / "bench", "./reference_web_view_window", "Reference window with a web view"};
    return p;
}

std::string Caption(Display* dpy, Window w) {
    XTextProperty prop;
    if (!XGetWMName(dpy, w, &prop) || !prop.value) return {};
    std::string s(reinterpret_cast<char*>(prop.value), prop.nitems);
    XFree(prop.value);
    return s;
}

bool Overlap(const XRectangle& a, const XRectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A started program in a process group of its own, killed with all its helpers when it goes.
class Child {
public:
    explicit Child(const Program& p) : pid_(::fork()) {
        if (pid_ == 0) {
            ::setpgid(0, 0);
            if (::chdir(p.dir.c_str()) != 0) _exit(127);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(p.file.c_str(), p.file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ::setpgid(pid_, pid_);
    }
    ~Child() {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // The engine's helper processes go too; the next start must not share the machine with
        // their exit.
        for (int i = 0; i < 500 && ::kill(-pid_, 0) == 0; ++i) ::usleep(10 * 1000);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_;
};

// One connection to the X display for the whole run, told of every window mapped and of all
// drawing: drawing into any window is damage to the root window, in screen coordinates.
struct Screen {
    Screen() : dpy(XOpenDisplay(nullptr)) {
        if (!dpy) throw std::runtime_error("no X display (DISPLAY is not set)");
        int damageError = 0;
        if (!XDamageQueryExtension(dpy, &damageBase, &damageError))
            throw std::runtime_error("the X server has no DAMAGE extension");
        const Window root = DefaultRootWindow(dpy);
        XDamageCreate(dpy, root, kDamageReportRawRectangles);
        XSelectInput(dpy, root, SubstructureNotifyMask);
        XSync(dpy, False);
    }
    Display* dpy;
    int damageBase = 0;
};

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

// A program started and shown.
class Running {
public:
    // Starts the program and waits until its window is shown: mapped, and its first paint on the
    // screen (the first drawing inside the window after it was mapped), seen from outside.
    explicit Running(const Program& p) : screen_(TheScreen()) {
        Display* dpy = screen_.dpy;
        XSync(dpy, True);  // what earlier programs did is past
        const auto start = Clock::now();
        child_.emplace(p);
        Window window = 0;
        XRectangle area{};
        for (;;) {
            XEvent ev = NextEvent(start);
            if (ev.type == MapNotify && Caption(dpy, ev.xmap.window) == p.title) {
                window = ev.xmap.window;
                XWindowAttributes a;
                XGetWindowAttributes(dpy, window, &a);
                area = XRectangle{short(a.x), short(a.y), static_cast<unsigned short>(a.width),
                                  static_cast<unsigned short>(a.height)};
            } else if (ev.type == ConfigureNotify && window && ev.xconfigure.window == window) {
                area = XRectangle{short(ev.xconfigure.x), short(ev.xconfigure.y),
                                  static_cast<unsigned short>(ev.xconfigure.width),
                                  static_cast<unsigned short>(ev.xconfigure.height)};
            } else if (ev.type == screen_.damageBase + kDamageNotify && window &&
                       Overlap(reinterpret_cast<const XDamageNotifyEvent&>(ev).area, area)) {
                break;
            }
        }
        shownAfter_ = std::chrono::duration<double>(Clock::now() - start).count();
    }

    double ShownAfter() const { return shownAfter_; }
    long ResidentKiB() const {
        std::ifstream status("/proc/" + std::to_string(child_->Pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        return -1;
    }
    // Waits until the start has settled (the engine runs, the page is loaded): at least two
    // seconds, then until the resident memory holds still for half a second.
    void Settle() const {
        ::usleep(2000 * 1000);
        for (int i = 0; i < 40; ++i) {
            const long before = ResidentKiB();
            ::usleep(500 * 1000);
            if (std::labs(ResidentKiB() - before) < 1024) return;
        }
    }

private:
    XEvent NextEvent(Clock::time_point start) {
        while (!XPending(screen_.dpy)) {
            if (std::chrono::duration<double>(Clock::now() - start).count() > 60)
                throw std::runtime_error("the window did not appear");
            if (::waitpid(child_->Pid(), nullptr, WNOHANG) == child_->Pid())
                throw std::runtime_error("the program ended");
            pollfd fd{ConnectionNumber(screen_.dpy), POLLIN, 0};
            ::poll(&fd, 1, 100);
        }
        XEvent ev;
        XNextEvent(screen_.dpy, &ev);
        return ev;
    }

    Screen& screen_;
    std::optional<Child> child_;
    double shownAfter_ = 0;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The three programs in rounds; each round starts each once, in an order that turns from round
// to round. Returns what measure(Running&) gave per program, assistant first.
template <typename Measure>
std::array<std::vector<double>, 3> Interleaved(int rounds, Measure measure) {
    const std::array<const Program*, 3> programs{&Assistant(), &BareWindow(), &WebViewWindow()};
    std::array<std::vector<double>, 3> out;
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < 3; ++i) {
            const int k = (round + i) % 3;
            Running r(*programs[k]);
            out[k].push_back(measure(r));
        }
    return out;
}

void BM_TimeToWindowShown(benchmark::State& state) {
    for (auto _ : state) {
        try {
            // A first round warms the caches and is not counted.
            Interleaved(1, [](Running&) { return 0.0; });
            const auto t = Interleaved(int(state.range(0)), [](Running& r) { return r.ShownAfter(); });
            const double assistant = Median(t[0]), bare = Median(t[1]), webView = Median(t[2]);
            state.SetIterationTime(assistant);
            state.counters["assistant_ms"] = assistant * 1e3;
            state.counters["bare_ms"] = bare * 1e3;
            state.counters["web_view_ms"] = webView * 1e3;
            state.counters["per_bare"] = assistant / bare;
            state.counters["per_web_view"] = assistant / webView;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
}
// The argument is the number of counted rounds; the figures are medians.
BENCHMARK(BM_TimeToWindowShown)->Arg(15)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResidentMemoryAtRest(benchmark::State& state) {
    for (auto _ : state) {
        try {
            const auto m = Interleaved(int(state.range(0)), [](Running& r) {
                r.Settle();
                return double(r.ResidentKiB()) / 1024;
            });
            const double assistant = Median(m[0]), bare = Median(m[1]), webView = Median(m[2]);
            state.counters["assistant_MiB"] = assistant;
            state.counters["bare_MiB"] = bare;
            state.counters["web_view_MiB"] = webView;
            state.counters["per_web_view"] = assistant / webView;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
}
BENCHMARK(BM_ResidentMemoryAtRest)->Arg(3)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ResidentMemoryAfterSpins(benchmark::State& state) {
    for (auto _ : state) {
        try {
            Running a(Assistant());
            a.Settle();
            const long before = a.ResidentKiB();
            for (int i = 0; i < state.range(0); ++i) {
                vcl::String error;
                if (!vcl::SendCopyData("Tallyfox 1.0", std::to_string(i % 37), &error))
                    throw std::runtime_error(error);
            }
            const long after = a.ResidentKiB();
            state.counters["rss_start_MiB"] = double(before) / 1024;
            state.counters["rss_after_MiB"] = double(after) / 1024;
            state.counters["growth_MiB"] = double(after - before) / 1024;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
}
BENCHMARK(BM_ResidentMemoryAfterSpins)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // As the assistant does for itself: run by root, the engine cannot use its sandbox. Set here,
    // it reaches the reference with a web view the same way.
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
