#include "vcl/messaging.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vcl {

namespace {

using Clock = std::chrono::steady_clock;

class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for events on fd until the deadline; false on time-out or error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, MsLeft(deadline));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool MakeAddress(const String& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

String FallbackFolder() { return "/tmp/tallyfox-" + IntToStr(static_cast<int64_t>(::getuid())); }

// The folder, made or checked as our private one where it is not the runtime folder.
bool PrepareFolder(bool create, String* folder, String* error) {
    *folder = MessageEndpointFolder();
    if (*folder != FallbackFolder()) return true;
    return EnsurePrivateFolder(*folder, create, error);
}

String NoWindow(const String& caption) { return "no window captioned \"" + caption + "\" is running"; }

}  // namespace

String MessageEndpointFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') {
        struct stat st{};
        if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
            String dir = xdg;
            while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
            return dir;
        }
    }
    return FallbackFolder();
}

String MessageEndpointPath(const String& caption) {
    String name;
    for (unsigned char ch : caption) {
        bool safe = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                    ch == '.' || ch == '_' || ch == '-';
        name += safe ? static_cast<char>(ch) : '_';
    }
    String folder = MessageEndpointFolder();
    return folder + (folder == "/" ? "" : "/") + "tallyfox-" + name + ".sock";
}

bool EnsurePrivateFolder(const String& path, bool create, String* error) {
    if (error) error->clear();
    if (create && ::mkdir(path.c_str(), 0700) == 0) {
        // The umask may have taken bits we need.
        if (::chmod(path.c_str(), 0700) != 0) {
            if (error) *error = path + ": " + SysErrorText(errno);
            return false;
        }
    }
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        if (error && errno != ENOENT) *error = path + ": " + SysErrorText(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 07777) != 0700) {
        if (error) *error = path + " is not a private folder of this user";
        return false;
    }
    return true;
}

MessageEndpoint::~MessageEndpoint() { Close(); }

bool MessageEndpoint::Open(const String& caption, Handler handler) {
    Close();
    String folder;
    if (!PrepareFolder(true, &folder, nullptr)) return false;
    const String path = MessageEndpointPath(caption);
    sockaddr_un addr;
    if (!MakeAddress(path, addr)) return false;

    // The lock, not a probe connection, tells a live window from a stale socket file: a
    // probe would reach the live window's handler as an empty message.
    const String lockPath = path.substr(0, path.size() - 5) + ".lock";
    OwnedFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0) return false;
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return false;

    OwnedFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (sock.get() < 0) return false;
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return false;  // not ours to remove
        ::unlink(path.c_str());                    // left by a window that is gone
    }
    if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    // Nobody can connect before listen, so the mode is set before the first sender comes.
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0 || ::listen(sock.get(), 16) != 0) {
        ::unlink(path.c_str());
        return false;
    }
    fd_ = sock.release();
    lockFd_ = lock.release();
    ino_ = st.st_ino;
    path_ = path;
    handler_ = std::move(handler);
    return true;
}

void MessageEndpoint::Close() {
    if (fd_ < 0) return;
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == ino_ && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    ::close(lockFd_);  // the lock file stays: removing it would race with the next window
    lockFd_ = -1;
    path_.clear();
}

int MessageEndpoint::AcceptWaiting() {
    // Bounded, so a flood of senders cannot hold the window's thread; the rest come next time.
    int taken = 0;
    while (fd_ >= 0 && taken < 64) {
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;
        }
        ++taken;
        Serve(client);
    }
    return taken;
}

void MessageEndpoint::HandleReady() { AcceptWaiting(); }

bool MessageEndpoint::Poll(int timeoutMs) {
    if (fd_ < 0) return false;
    if (!WaitFor(fd_, POLLIN, Clock::now() + std::chrono::milliseconds(timeoutMs))) return false;
    return AcceptWaiting() > 0;
}

void MessageEndpoint::Serve(int client) {
    OwnedFd conn(client);
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) return;

    std::string data;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kReadDeadlineMs);
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n > 0) {
            if (data.size() + static_cast<size_t>(n) > kMaxMessageBytes) return;
            data.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return;
        if (!WaitFor(client, POLLIN, deadline)) return;
    }

    // The answer goes out however the handler ends: the result is 0 in every case.
    struct Answer {
        int fd;
        ~Answer() {
            const unsigned char zero[4] = {0, 0, 0, 0};
            (void)!::send(fd, zero, sizeof zero, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    } answer{client};
    // A copy: the handler may close or reopen this endpoint.
    Handler handler = handler_;
    if (handler) handler(data);
}

bool SendCopyData(const String& caption, const std::string& data, String* error, int timeoutMs) {
    auto fail = [&](const String& why) {
        if (error) *error = why;
        return false;
    };
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    String folder, why;
    if (!PrepareFolder(false, &folder, &why)) return fail(why.empty() ? NoWindow(caption) : why);
    const String path = MessageEndpointPath(caption);
    sockaddr_un addr;
    if (!MakeAddress(path, addr)) return fail(path + ": path too long");

    OwnedFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (sock.get() < 0) return fail(SysErrorText(errno));
    for (;;) {
        if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        if (errno == EINTR) continue;
        if (errno == ENOENT || errno == ECONNREFUSED) return fail(NoWindow(caption));
        if (errno != EAGAIN) return fail("cannot reach the window captioned \"" + caption + "\": " + SysErrorText(errno));
        // The window's queue is full; it is busy, not gone.
        if (MsLeft(deadline) == 0) return fail("the window captioned \"" + caption + "\" did not answer in time");
        ::poll(nullptr, 0, 10);
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(sock.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid())
        return fail("the window captioned \"" + caption + "\" belongs to another user");

    const String dropped = "the window captioned \"" + caption + "\" did not take the message";
    const String late = "the window captioned \"" + caption + "\" did not answer in time";
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(sock.get(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(dropped);
        if (!WaitFor(sock.get(), POLLOUT, deadline)) return fail(late);
    }
    ::shutdown(sock.get(), SHUT_WR);

    unsigned char answer[4];
    size_t got = 0;
    while (got < sizeof answer) {
        ssize_t n = ::recv(sock.get(), answer + got, sizeof answer - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) return fail(dropped);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(dropped);
        if (!WaitFor(sock.get(), POLLIN, deadline)) return fail(late);
    }
    return true;
}

}  // namespace vcl
