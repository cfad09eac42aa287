#include "vcl/messaging.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/env.h"

using vcl::MessageEndpoint;
using vcl::SendCopyData;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kCaption = "Tallyfox 1.0";

mode_t ModeOf(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

std::string FallbackFolder() { return "/tmp/tallyfox-" + std::to_string(::getuid()); }

// Runs the tests with $XDG_RUNTIME_DIR at a fresh private folder and no display.
class MessagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/messaging_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        env_.Set("XDG_RUNTIME_DIR", dir_);
        env_.Unset("DISPLAY");
        env_.Unset("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string SocketPath() const { return dir_ + "/tallyfox-Tallyfox_1.0.sock"; }

    std::string dir_;
    testsupport::EnvGuard env_;
};

// Takes senders on its own thread, as the window's thread would.
class Poller {
public:
    explicit Poller(MessageEndpoint& ep) : thread_([this, &ep] {
        while (!stop_) ep.Poll(20);
    }) {}
    ~Poller() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What a handler saw, and whether it has finished.
struct Record {
    std::mutex mu;
    std::vector<std::string> texts;
    std::atomic<int> finished{0};
    MessageEndpoint::Handler Handler(int delayMs = 0) {
        return [this, delayMs](const std::string& data) {
            {
                std::lock_guard<std::mutex> lock(mu);
                texts.push_back(data);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ++finished;
        };
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(mu);
        return texts;
    }
};

// A send on a thread of its own, so that a test bounds its wait: a sender that never gets its
// answer fails the test instead of hanging it (the thread ends when the endpoint goes).
class AsyncSend {
public:
    explicit AsyncSend(const std::string& text) : state_(std::make_shared<State>()) {
        std::thread([s = state_, text] {
            std::string error;
            const bool ok = SendCopyData(kCaption, text, &error);
            std::lock_guard<std::mutex> lock(s->mu);
            s->ok = ok;
            s->error = error;
            s->done = true;
            s->cv.notify_all();
        }).detach();
    }
    // True when the send ended within the bound (by default a hang guard: a window that waited
    // for a sender it must not wait for would keep it an hour).
    bool Wait(std::chrono::milliseconds bound = 60s) {
        std::unique_lock<std::mutex> lock(state_->mu);
        return state_->cv.wait_for(lock, bound, [this] { return state_->done; });
    }
    bool Ok() {
        std::lock_guard<std::mutex> lock(state_->mu);
        return state_->done && state_->ok;
    }
    std::string Error() {
        std::lock_guard<std::mutex> lock(state_->mu);
        return state_->error;
    }

private:
    struct State {
        std::mutex mu;
        std::condition_variable cv;
        bool done = false, ok = false;
        std::string error;
    };
    std::shared_ptr<State> state_;
};

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    return addr;
}

// A connection that sends nothing yet.
int Connect(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = AddressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connections that send nothing yet, closed when it goes (so before the thread that serves
// the window, even where a test fails).
class Connections {
public:
    ~Connections() {
        for (int fd : fds_) ::close(fd);
    }
    int Add(const std::string& path) {
        fds_.push_back(Connect(path));
        return fds_.back();
    }
    const std::vector<int>& Fds() const { return fds_; }

private:
    std::vector<int> fds_;
};

// Whether the window has closed a connection (it never answers one that did not finish).
bool ClosedByWindow(int fd) {
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Waits up to the bound for the window to close a connection.
bool ClosedByWindowWithin(int fd, std::chrono::milliseconds bound) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(bound.count())) == 1 && ClosedByWindow(fd);
}

// A connection that sends one byte every 20 ms and never ends its message, until the window
// drops it or the test stops it.
class Trickler {
public:
    explicit Trickler(const std::string& path) : fd_(Connect(path)), thread_([this] {
        while (!stop_) {
            // Never blocked, so that the test can stop it even when the window reads nothing.
            if (::send(fd_, "7", 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
                ++sent_;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                cut_ = true;
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
    }) {}
    ~Trickler() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    bool Cut() const { return cut_; }
    int Sent() const { return sent_; }
    // Waits until the window has cut it off, within the bound.
    bool WaitCut(std::chrono::milliseconds bound) {
        for (const auto end = Clock::now() + bound; !cut_ && Clock::now() < end;) std::this_thread::sleep_for(5ms);
        return cut_;
    }

private:
    int fd_;
    std::atomic<bool> stop_{false}, cut_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

// A socket file with nobody behind it, as a window that died leaves it.
void LeaveStaleSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = AddressOf(path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

// A window in a process of its own: it opens the endpoint, reports "holding" or "standing by",
// then reports each message it handles. "close" closes its endpoint (the process goes on);
// "die" ends the process inside the handler, without an answer.
class WindowProcess {
public:
    explicit WindowProcess(int readDeadlineMs = MessageEndpoint::kReadDeadlineMs) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int out = fds[1];
            auto report = [out](const std::string& line) {
                (void)!::write(out, (line + "\n").data(), line.size() + 1);
            };
            MessageEndpoint ep(readDeadlineMs);
            const bool holding = ep.Open(kCaption, [&](const std::string& data) {
                if (data == "die") ::_exit(0);
                if (data == "close") ep.Close();
                report(data.size() < 100 ? data : std::to_string(data.size()) + " bytes");
            });
            report(holding ? "holding" : "standing by");
            while (ep.Fd() >= 0) ep.Poll(1000);
            for (;;) ::pause();
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~WindowProcess() {
        Kill();
        if (out_ >= 0) ::close(out_);
    }
    WindowProcess(const WindowProcess&) = delete;
    WindowProcess& operator=(const WindowProcess&) = delete;

    // The next line it reported; empty once it has ended.
    std::string ReadLine() {
        std::string line;
        char c;
        while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // The most memory the process has held so far, in KiB.
    long PeakKb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

struct RunResult {
    int exitCode = -1;
    std::string err;
};

// Runs a program with an argument vector; collects its exit code and standard error.
RunResult RunProgram(const std::vector<std::string>& args) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 2);
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    RunResult r;
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const std::string kSendTool = BRINDLEMOOR_BINARY_DIR "/bin/tallyfox-send";

}  // namespace

TEST_F(MessagingTest, PathIsNamedAfterTheCaptionAndTheDisplayInTheRuntimeFolder) {
    struct Case {
        const char* caption;
        const char* display;  // nullptr: unset
        const char* wayland;
        const char* name;
    };
    const Case cases[] = {
        {"Tallyfox 1.0", nullptr, nullptr, "tallyfox-Tallyfox_1.0.sock"},
        {"../../etc/x", nullptr, nullptr, "tallyfox-.._.._etc_x.sock"},
        {"a-b_c.D9", nullptr, nullptr, "tallyfox-a-b_c.D9.sock"},
        {"\xc3\x9c\n*", nullptr, nullptr, "tallyfox-____.sock"},
        {"", nullptr, nullptr, "tallyfox-.sock"},
        {"Tallyfox 1.0", ":0", nullptr, "tallyfox-Tallyfox_1.0@_0.sock"},
        {"Tallyfox 1.0", "localhost:10.0", "wayland-0", "tallyfox-Tallyfox_1.0@localhost_10.0.sock"},
        {"Tallyfox 1.0", "", "wayland-1", "tallyfox-Tallyfox_1.0@wayland-1.sock"},
        {"Tallyfox 1.0", nullptr, "/run/user/7/wayland-0", "tallyfox-Tallyfox_1.0@_run_user_7_wayland-0.sock"},
        {"a@b", "../../x", nullptr, "tallyfox-a_b@.._.._x.sock"},
        {"Tallyfox 1.0", "", "", "tallyfox-Tallyfox_1.0.sock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, value] : {std::pair{"DISPLAY", c.display}, std::pair{"WAYLAND_DISPLAY", c.wayland}}) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        EXPECT_EQ(vcl::MessageEndpointPath(c.caption), dir_ + "/" + c.name);
    }
}

TEST_F(MessagingTest, UnsuitableRuntimeFolderFallsBackToTmp) {
    const std::string file = dir_ + "/plain";
    std::fclose(std::fopen(file.c_str(), "w"));
    const std::string open = dir_ + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0770), 0);
    const std::string other = dir_ + "/other";
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    const bool canChown = ::chown(other.c_str(), ::getuid() + 1, static_cast<gid_t>(-1)) == 0;

    std::vector<const char*> values = {"relative/dir", file.c_str(), open.c_str(), "/nonexistent/run"};
    if (canChown) values.push_back(other.c_str());
    for (const char* value : values) {
        ::setenv("XDG_RUNTIME_DIR", value, 1);
        EXPECT_EQ(vcl::MessageEndpointFolder(), FallbackFolder()) << value;
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(vcl::MessageEndpointPath(kCaption), FallbackFolder() + "/tallyfox-Tallyfox_1.0.sock");
    ::setenv("XDG_RUNTIME_DIR", (dir_ + "/").c_str(), 1);
    EXPECT_EQ(vcl::MessageEndpointFolder(), dir_);
}

TEST_F(MessagingTest, PrivateFolderIsCreatedOrCheckedStrictly) {
    const std::string made = dir_ + "/made";
    // The umask must not weaken or break the folder.
    mode_t oldMask = ::umask(0277);
    EXPECT_TRUE(vcl::EnsurePrivateFolder(made, true));
    ::umask(oldMask);
    EXPECT_EQ(ModeOf(made), 0700u);
    EXPECT_TRUE(vcl::EnsurePrivateFolder(made, false));

    std::string error = "x";
    EXPECT_FALSE(vcl::EnsurePrivateFolder(dir_ + "/missing", false, &error));
    EXPECT_EQ(error, "") << "a missing folder is no refusal";
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));

    const std::string wide = dir_ + "/wide";
    ASSERT_EQ(::mkdir(wide.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(wide.c_str(), 0755), 0);
    const std::string link = dir_ + "/link";
    ASSERT_EQ(::symlink(made.c_str(), link.c_str()), 0);
    const std::string file = dir_ + "/file";
    std::fclose(std::fopen(file.c_str(), "w"));
    ::chmod(file.c_str(), 0700);
    std::vector<std::string> refused = {wide, link, file};
    const std::string foreign = dir_ + "/foreign";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    if (::chown(foreign.c_str(), ::getuid() + 1, static_cast<gid_t>(-1)) == 0) refused.push_back(foreign);
    for (const auto& path : refused) {
        for (bool create : {false, true}) {
            error.clear();
            EXPECT_FALSE(vcl::EnsurePrivateFolder(path, create, &error)) << path;
            EXPECT_EQ(error, path + " is not a private folder of this user");
        }
    }
    EXPECT_EQ(ModeOf(wide), 0755u) << "a refused folder is left as it is";
}

TEST_F(MessagingTest, HandlerSeesTheExactBytesAndTheSenderWaitsForIt) {
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    const std::string cases[] = {
        "5",
        "",
        "undo",
        std::string("5\0", 2),
        std::string("1\0garbage", 9),
        "5\r\n",
        std::string(150, '7'),
        allBytes,
        std::string(MessageEndpoint::kMaxMessageBytes, 'm'),
    };
    MessageEndpoint ep;
    Record record;
    ASSERT_TRUE(ep.Open(kCaption, record.Handler(100)));
    Poller poller(ep);
    int sent = 0;
    for (const auto& text : cases) {
        std::string error;
        ASSERT_TRUE(SendCopyData(kCaption, text, &error)) << error;
        ++sent;
        // The handler had finished before the call returned.
        EXPECT_EQ(record.finished.load(), sent) << "size " << text.size();
    }
    auto texts = record.Texts();
    ASSERT_EQ(texts.size(), std::size(cases));
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], cases[i]) << "case " << i;
}

TEST_F(MessagingTest, SenderIsHandledInsideTheHandlersOwnLoop) {
    // As a modal box run by the handler still takes spin messages.
    MessageEndpoint ep;
    std::vector<std::string> order;
    std::atomic<bool> innerSent{false}, innerDone{false};
    ASSERT_TRUE(ep.Open(kCaption, [&](const std::string& data) {
        order.push_back(data + " begins");
        if (data == "first") {
            std::thread inner([&] {
                innerSent = SendCopyData(kCaption, "second");
                innerDone = true;
            });
            for (const auto end = Clock::now() + 60s; !innerDone && Clock::now() < end;) ep.Poll(20);
            // Only after a minute without an answer: the closed endpoint lets the sender go.
            if (!innerDone) ep.Close();
            inner.join();
        }
        order.push_back(data + " ends");
    }));
    bool firstSent = false;
    {
        Poller poller(ep);
        firstSent = SendCopyData(kCaption, "first");
    }
    EXPECT_TRUE(firstSent);
    EXPECT_TRUE(innerSent);
    EXPECT_EQ(order, (std::vector<std::string>{"first begins", "second begins", "second ends", "first ends"}));
}

TEST_F(MessagingTest, WaitingMessagesAreHandledInOneCallUntilTheHandlerEndsTheEndpoint) {
    // Complete messages that wait together take one call (the window repaints once for
    // them); a handler that closes or destroys the endpoint ends the call there, the sender
    // it handled is answered and those behind it are closed without an answer.
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<MessageEndpoint>&)> end;
    };
    const Case cases[] = {
        {"nothing", nullptr},
        {"closed", [](std::unique_ptr<MessageEndpoint>& ep) { ep->Close(); }},
        {"destroyed", [](std::unique_ptr<MessageEndpoint>& ep) { ep.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ep = std::make_unique<MessageEndpoint>();
        std::vector<std::string> texts;
        ASSERT_TRUE(ep->Open(kCaption, [&](const std::string& data) {
            texts.push_back(data);
            if (data == "2" && c.end) c.end(ep);
        }));
        Connections senders;
        for (const char* text : {"1", "2", "3"}) {
            const int fd = senders.Add(ep->Path());
            ASSERT_EQ(::send(fd, text, 1, MSG_NOSIGNAL), 1);
            ::shutdown(fd, SHUT_WR);
        }
        MessageEndpoint* raw = ep.get();
        raw->HandleReady();
        const bool ended = c.end != nullptr;
        EXPECT_EQ(texts, ended ? (std::vector<std::string>{"1", "2"}) : (std::vector<std::string>{"1", "2", "3"}));
        for (size_t i = 0; i < 3; ++i) {
            char answer[4];
            const bool answered = ::recv(senders.Fds()[i], answer, sizeof answer, MSG_DONTWAIT) == 4;
            EXPECT_EQ(answered, i < 2 || !ended) << "sender " << i;
        }
    }
}

TEST_F(MessagingTest, SenderWaitsThroughAHandlerThatOutlastsEveryDeadline) {
    // A modal box held open past the endpoint's only time limit, until its loop has taken
    // another message and dropped a silent sender at its deadline; the first sender (the
    // command a script runs) waits, and its call ends with the box.
    MessageEndpoint ep;
    std::vector<std::string> order;
    bool silentDropped = false, innerAnswered = false;
    std::atomic<bool> boxClosed{false};
    ASSERT_TRUE(ep.Open(kCaption, [&](const std::string& data) {
        order.push_back(data);
        if (data != "box") return;
        const int silent = Connect(ep.Path());
        AsyncSend inner("17");
        for (const auto end = Clock::now() + 60s; !(ClosedByWindow(silent) && inner.Wait(0ms)) && Clock::now() < end;)
            ep.Poll(20);
        silentDropped = ClosedByWindow(silent);
        ::close(silent);
        innerAnswered = inner.Wait(0ms) && inner.Ok();
        boxClosed = true;
    }));
    RunResult sent;
    bool closedFirst = false;
    {
        Poller poller(ep);
        sent = RunProgram({kSendTool, "box"});
        closedFirst = boxClosed;
    }
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(sent.err, "");
    EXPECT_TRUE(closedFirst) << "the sender returned before the box closed";
    EXPECT_EQ(order, (std::vector<std::string>{"box", "17"}));
    EXPECT_TRUE(innerAnswered) << "a message sent during the box was not answered in it";
    EXPECT_TRUE(silentDropped) << "the silent sender was waited for";
}

TEST_F(MessagingTest, IdleAndTricklingSendersNeverDelayANormalOne) {
    // Their deadline is far away: a window that waited for any of them would not answer the
    // normal sender within the test's bound.
    MessageEndpoint ep(3600 * 1000);
    Record record;
    ASSERT_TRUE(ep.Open(kCaption, record.Handler()));
    Poller poller(ep);
    Connections idle;
    for (int i = 0; i < 10; ++i) ASSERT_GE(idle.Add(ep.Path()), 0);
    for (int i = 0; i < 5; ++i) {
        const int fd = idle.Add(ep.Path());
        ASSERT_EQ(::send(fd, "5", 1, MSG_NOSIGNAL), 1) << "a message begun and never ended";
    }
    std::vector<std::unique_ptr<Trickler>> tricklers;
    for (int i = 0; i < 3; ++i) tricklers.push_back(std::make_unique<Trickler>(ep.Path()));
    // Trickling before the normal sender comes.
    for (const auto& t : tricklers)
        for (const auto end = Clock::now() + 60s; t->Sent() < 2 && Clock::now() < end;) std::this_thread::sleep_for(5ms);

    for (const char* text : {"17", "undo", "0"}) {
        AsyncSend normal(text);
        ASSERT_TRUE(normal.Wait()) << text << " was not answered";
        EXPECT_TRUE(normal.Ok()) << normal.Error();
    }
    EXPECT_EQ(record.Texts(), (std::vector<std::string>{"17", "undo", "0"}));
    for (int fd : idle.Fds()) EXPECT_FALSE(ClosedByWindow(fd)) << "a sender within its deadline was dropped";
    for (const auto& t : tricklers) {
        EXPECT_FALSE(t->Cut());
        EXPECT_GE(t->Sent(), 2);
    }
}

TEST_F(MessagingTest, SendersPastTheirDeadlineAreDroppedUnhandled) {
    MessageEndpoint ep(1000);
    Record record;
    ASSERT_TRUE(ep.Open(kCaption, record.Handler()));
    Poller poller(ep);

    // A hang guard: nothing but the deadline ends these senders.
    const auto bound = 60s;
    Connections waiting;
    waiting.Add(ep.Path());
    ASSERT_EQ(::send(waiting.Add(ep.Path()), "5", 1, MSG_NOSIGNAL), 1);
    // Closed, and without an answer, though nothing else wakes the window.
    for (int fd : waiting.Fds()) EXPECT_TRUE(ClosedByWindowWithin(fd, bound));
    // Bytes that keep coming do not move the deadline: at 20 ms a byte it would be sending
    // still when this bound is past.
    Trickler trickler(ep.Path());
    EXPECT_TRUE(trickler.WaitCut(bound));

    EXPECT_TRUE(record.Texts().empty());
    // The window still takes the next sender.
    EXPECT_TRUE(SendCopyData(kCaption, "3"));
    EXPECT_EQ(record.Texts(), std::vector<std::string>{"3"});
}

// Bytes that are not a repetition of one, so that the handler's are seen to be the first ones.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
}

TEST_F(MessagingTest, AMessageOfAnyLengthIsAnsweredWithItsFirstBytes) {
    constexpr size_t kKept = MessageEndpoint::kMaxMessageBytes;
    MessageEndpoint ep;
    Record record;
    ASSERT_TRUE(ep.Open(kCaption, record.Handler()));
    Poller poller(ep);
    for (const size_t size : {kKept, kKept + 1, size_t{70000}, size_t{8} << 20}) {
        SCOPED_TRACE(size);
        const std::string text = Pattern(size);
        std::string error;
        ASSERT_TRUE(SendCopyData(kCaption, text, &error)) << error;
        EXPECT_EQ(record.Texts().back(), text.substr(0, kKept));
    }
    // The command sends one as long as an argument may be.
    const std::string text = Pattern(70000);
    const RunResult sent = RunProgram({kSendTool, text});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(sent.err, "");
    EXPECT_EQ(record.Texts().back(), text.substr(0, kKept));
    EXPECT_EQ(record.Texts().size(), 5u);
}

TEST_F(MessagingTest, AMessageOfHundredsOfMegabytesCostsTheWindowLittleMemory) {
    // However long the sending takes on this machine, the window must not drop it at its deadline.
    WindowProcess window(3600 * 1000);
    ASSERT_EQ(window.ReadLine(), "holding");
    const long before = window.PeakKb();
    ASSERT_GT(before, 0);
    // Sent from one buffer again and again: only the window could hold the whole message.
    const int fd = Connect(SocketPath());
    ASSERT_GE(fd, 0);
    const std::string chunk(1 << 20, 'x');
    constexpr int kChunks = 256;
    bool sentAll = true;
    for (int i = 0; i < kChunks && sentAll; ++i)
        for (size_t sent = 0; sent < chunk.size();) {
            const ssize_t n = ::send(fd, chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                sentAll = false;
                break;
            }
            sent += static_cast<size_t>(n);
        }
    ::shutdown(fd, SHUT_WR);
    unsigned char answer[4] = {1, 1, 1, 1};
    size_t got = 0;
    for (ssize_t n; got < sizeof answer && (n = ::recv(fd, answer + got, sizeof answer - got, 0)) > 0;)
        got += static_cast<size_t>(n);
    ::close(fd);
    EXPECT_TRUE(sentAll) << "the window closed the connection";
    ASSERT_EQ(got, sizeof answer);
    EXPECT_EQ(std::vector<unsigned char>(answer, answer + 4), std::vector<unsigned char>(4, 0));
    EXPECT_EQ(window.ReadLine(), std::to_string(MessageEndpoint::kMaxMessageBytes) + " bytes");
    EXPECT_LT(window.PeakKb() - before, 16 * 1024) << "KiB more at the peak";
}

TEST_F(MessagingTest, SendersBeyondTheLimitDropTheOldest) {
    MessageEndpoint ep(3600 * 1000);
    Record record;
    ASSERT_TRUE(ep.Open(kCaption, record.Handler()));
    Poller poller(ep);
    const size_t extra = 8;
    Connections idle;
    for (size_t i = 0; i < MessageEndpoint::kMaxSenders + extra; ++i) ASSERT_GE(idle.Add(ep.Path()), 0);
    AsyncSend normal("12");
    ASSERT_TRUE(normal.Wait());
    EXPECT_TRUE(normal.Ok()) << normal.Error();
    EXPECT_EQ(record.Texts(), std::vector<std::string>{"12"});
    // The normal sender took a place too.
    for (size_t i = 0; i < idle.Fds().size(); ++i)
        EXPECT_EQ(ClosedByWindow(idle.Fds()[i]), i <= extra) << "sender " << i;
}

TEST_F(MessagingTest, OneLiveWindowPerCaptionAndDisplay) {
    Record record, otherRecord;
    MessageEndpoint first, second, other;
    ASSERT_TRUE(first.Open(kCaption, record.Handler()));
    EXPECT_FALSE(second.Open(kCaption, record.Handler()));
    EXPECT_FALSE(second.Holding());
    EXPECT_EQ(second.Path(), "");
    EXPECT_TRUE(other.Open("Another window", otherRecord.Handler()));
    // The refused Open left the live window reachable.
    {
        Poller poller(first);
        EXPECT_TRUE(SendCopyData(kCaption, "9"));
    }
    EXPECT_EQ(record.Texts(), std::vector<std::string>{"9"});

    // The same caption on other displays is another endpoint; a message goes only to the
    // display the sender is on.
    Record onOne, onTwo;
    MessageEndpoint one, two;
    env_.Set("DISPLAY", ":1");
    ASSERT_TRUE(one.Open(kCaption, onOne.Handler()));
    env_.Set("DISPLAY", ":2");
    ASSERT_TRUE(two.Open(kCaption, onTwo.Handler()));
    {
        Poller p1(one), p2(two);
        for (const auto& [display, text] : {std::pair{":1", "5"}, std::pair{":2", "7"}, std::pair{":1", "undo"}}) {
            env_.Set("DISPLAY", display);
            std::string error;
            EXPECT_TRUE(SendCopyData(kCaption, text, &error)) << error;
        }
        env_.Unset("DISPLAY");
        env_.Set("WAYLAND_DISPLAY", "wayland-3");
        std::string error;
        EXPECT_FALSE(SendCopyData(kCaption, "8", &error));
        EXPECT_EQ(error, "no window captioned \"Tallyfox 1.0\" is running on display wayland-3");
    }
    EXPECT_EQ(onOne.Texts(), (std::vector<std::string>{"5", "undo"}));
    EXPECT_EQ(onTwo.Texts(), std::vector<std::string>{"7"});
    EXPECT_EQ(record.Texts(), std::vector<std::string>{"9"});
    EXPECT_TRUE(otherRecord.Texts().empty());
}

// The standby tries every kTakeOverRetryMs; the first try after the holder ended takes over.
TEST_F(MessagingTest, AnotherWindowTakesOverAtItsFirstTryAfterTheHolderEnds) {
    struct Case {
        const char* name;
        std::function<void(WindowProcess&)> end;
    };
    const Case cases[] = {
        {"closed", [](WindowProcess&) { ASSERT_TRUE(SendCopyData(kCaption, "close")); }},
        {"killed", [](WindowProcess& w) { w.Kill(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowProcess holder;
        ASSERT_EQ(holder.ReadLine(), "holding");
        MessageEndpoint standby;
        Record record;
        EXPECT_FALSE(standby.Open(kCaption, record.Handler()));
        ASSERT_GE(standby.Fd(), 0);
        // Its tries leave a live holder alone. Nothing but a try wakes an endpoint that does
        // not hold; a minute without one is a hang.
        for (int tries = 0; tries < 2; ++tries) ASSERT_TRUE(standby.Poll(60000)) << "no try within a minute";
        EXPECT_FALSE(standby.Holding());
        ASSERT_TRUE(SendCopyData(kCaption, "1"));
        EXPECT_EQ(holder.ReadLine(), "1");

        c.end(holder);
        ASSERT_TRUE(standby.Poll(60000)) << "no try within a minute";
        ASSERT_TRUE(standby.Holding()) << "the first try after the holder ended did not take over";
        {
            Poller poller(standby);
            EXPECT_TRUE(SendCopyData(kCaption, "2"));
        }
        EXPECT_EQ(record.Texts(), std::vector<std::string>{"2"});
    }
}

TEST_F(MessagingTest, StaleSocketFileIsReplacedButNoOtherFile) {
    LeaveStaleSocket(SocketPath());
    std::string error;
    EXPECT_FALSE(SendCopyData(kCaption, "5", &error));
    EXPECT_EQ(error, "no window captioned \"Tallyfox 1.0\" is running");

    Record record;
    {
        MessageEndpoint ep;
        ASSERT_TRUE(ep.Open(kCaption, record.Handler()));
        Poller poller(ep);
        EXPECT_TRUE(SendCopyData(kCaption, "12"));
    }
    EXPECT_EQ(record.Texts(), std::vector<std::string>{"12"});

    // A file that is no socket is not ours to remove.
    std::FILE* f = std::fopen(SocketPath().c_str(), "w");
    std::fputs("keep", f);
    std::fclose(f);
    MessageEndpoint ep;
    EXPECT_FALSE(ep.Open(kCaption, record.Handler()));
    EXPECT_EQ(std::filesystem::file_size(SocketPath()), 4u);
}

TEST_F(MessagingTest, SocketIsPrivateToTheUser) {
    MessageEndpoint ep;
    Record record;
    ASSERT_TRUE(ep.Open(kCaption, record.Handler()));
    struct stat st{};
    ASSERT_EQ(::lstat(ep.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

TEST_F(MessagingTest, FallbackFolderUnderTmpIsMadePrivate) {
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string caption = "messaging test " + std::to_string(::getpid());
    MessageEndpoint ep;
    Record record;
    ASSERT_TRUE(ep.Open(caption, record.Handler()));
    const std::string path = ep.Path();
    EXPECT_EQ(path.rfind(FallbackFolder() + "/", 0), 0u) << path;
    EXPECT_EQ(ModeOf(FallbackFolder()), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);
    {
        Poller poller(ep);
        EXPECT_TRUE(SendCopyData(caption, "undo"));
    }
    ep.Close();
    EXPECT_FALSE(std::filesystem::exists(path));
    std::filesystem::remove(path.substr(0, path.size() - 5) + ".lock");
    EXPECT_EQ(record.Texts(), std::vector<std::string>{"undo"});
}

TEST_F(MessagingTest, SenderOfAnotherUserIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    MessageEndpoint ep;
    Record record;
    ASSERT_TRUE(ep.Open(kCaption, record.Handler()));
    // Open the way past the file modes so that only the peer check stands.
    ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(ep.Path().c_str(), 0666), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::setuid(65534) != 0) ::_exit(3);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = AddressOf(ep.Path());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) ::_exit(2);
        (void)!::send(fd, "7", 1, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char answer[4];
        ::_exit(::recv(fd, answer, sizeof answer, 0) > 0 ? 1 : 0);
    }
    // Served until the other user's sender has its verdict (it waits for an answer or the close);
    // a minute is a hang.
    int status = 0;
    for (const auto end = Clock::now() + 60s; ::waitpid(pid, &status, WNOHANG) == 0;) {
        if (Clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ep.Poll(20);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the other user's sender hung";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: could not connect, 3: setuid failed";
    EXPECT_TRUE(record.Texts().empty());
}

TEST_F(MessagingTest, SendToolExitCodes) {
    auto usage = RunProgram({kSendTool});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err.rfind("usage: tallyfox-send TEXT\n", 0), 0u) << usage.err;
    EXPECT_EQ(RunProgram({kSendTool, "1", "2"}).exitCode, 2);

    auto none = RunProgram({kSendTool, "17"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "tallyfox-send: no window captioned \"Tallyfox 1.0\" is running\n");
    env_.Set("DISPLAY", ":4");
    none = RunProgram({kSendTool, "17"});
    EXPECT_EQ(none.err, "tallyfox-send: no window captioned \"Tallyfox 1.0\" is running on display :4\n");
    env_.Unset("DISPLAY");

    // The window's process ends while it handles the message: the sender stops waiting.
    {
        WindowProcess window;
        ASSERT_EQ(window.ReadLine(), "holding");
        auto died = RunProgram({kSendTool, "die"});
        EXPECT_EQ(died.exitCode, 1);
        EXPECT_EQ(died.err,
                  "tallyfox-send: the window captioned \"Tallyfox 1.0\" closed the connection without answering\n");
    }

    MessageEndpoint ep;
    Record record;
    ASSERT_TRUE(ep.Open(kCaption, record.Handler(50)));
    {
        Poller poller(ep);
        for (const char* text : {"17", "-5", "a b;$(x)", "--help", ""}) {
            auto sent = RunProgram({kSendTool, text});
            EXPECT_EQ(sent.exitCode, 0) << text << ": " << sent.err;
            EXPECT_EQ(sent.err, "");
        }
    }
    EXPECT_EQ(record.Texts(), (std::vector<std::string>{"17", "-5", "a b;$(x)", "--help", ""}));
}
