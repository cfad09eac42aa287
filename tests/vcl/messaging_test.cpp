#include "vcl/messaging.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using vcl::MessageEndpoint;
using vcl::SendCopyData;

namespace {

const char* const kCaption = "Tallyfox 1.0";

mode_t ModeOf(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

std::string FallbackFolder() { return "/tmp/tallyfox-" + std::to_string(::getuid()); }

// Runs the tests with $XDG_RUNTIME_DIR at a fresh private folder.
class MessagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/messaging_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_)
            ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string SocketPath() const { return dir_ + "/tallyfox-Tallyfox_1.0.sock"; }

    std::string dir_;
    std::string old_;
    bool hadOld_ = false;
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

// A socket file with nobody behind it, as a window that died leaves it.
void LeaveStaleSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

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

TEST_F(MessagingTest, PathIsNamedAfterTheCaptionInTheRuntimeFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {"Tallyfox 1.0", "tallyfox-Tallyfox_1.0.sock"},
        {"../../etc/x", "tallyfox-.._.._etc_x.sock"},
        {"a-b_c.D9", "tallyfox-a-b_c.D9.sock"},
        {"\xc3\x9c\n*", "tallyfox-____.sock"},
        {"", "tallyfox-.sock"},
    };
    for (const auto& [caption, name] : cases) EXPECT_EQ(vcl::MessageEndpointPath(caption), dir_ + "/" + name);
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
    std::atomic<bool> innerSent{false};
    ASSERT_TRUE(ep.Open(kCaption, [&](const std::string& data) {
        order.push_back(data + " begins");
        if (data == "first") {
            std::thread inner([&] { innerSent = SendCopyData(kCaption, "second"); });
            for (int i = 0; i < 250 && !innerSent; ++i) ep.Poll(20);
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

TEST_F(MessagingTest, OneLiveWindowPerCaption) {
    Record record;
    MessageEndpoint first, second, other;
    ASSERT_TRUE(first.Open(kCaption, record.Handler()));
    EXPECT_FALSE(second.Open(kCaption, record.Handler()));
    EXPECT_EQ(second.Fd(), -1);
    EXPECT_TRUE(other.Open("Another window", record.Handler()));
    // The refused Open left the live window reachable.
    {
        Poller poller(first);
        EXPECT_TRUE(SendCopyData(kCaption, "9"));
    }
    first.Close();
    EXPECT_FALSE(std::filesystem::exists(SocketPath()));
    EXPECT_TRUE(second.Open(kCaption, record.Handler()));
    EXPECT_EQ(record.Texts(), std::vector<std::string>{"9"});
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

TEST_F(MessagingTest, MisbehavingSendersAreDroppedUnhandled) {
    MessageEndpoint ep;
    Record record;
    ASSERT_TRUE(ep.Open(kCaption, record.Handler()));
    Poller poller(ep);

    std::string error;
    EXPECT_FALSE(SendCopyData(kCaption, std::string(MessageEndpoint::kMaxMessageBytes + 1, 'x'), &error));
    EXPECT_FALSE(error.empty());

    // A sender that never finishes writing is cut off at the deadline.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, ep.Path().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::send(fd, "5", 1, 0), 1);
    char answer[4];
    EXPECT_EQ(::recv(fd, answer, sizeof answer, 0), 0) << "closed without an answer";
    ::close(fd);

    EXPECT_TRUE(record.Texts().empty());
    // The window still takes the next sender.
    EXPECT_TRUE(SendCopyData(kCaption, "3"));
    EXPECT_EQ(record.Texts(), std::vector<std::string>{"3"});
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
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, ep.Path().c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(2);
        (void)!::send(fd, "7", 1, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char answer[4];
        ::_exit(::recv(fd, answer, sizeof answer, 0) > 0 ? 1 : 0);
    }
    EXPECT_TRUE(ep.Poll(5000));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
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
