#include "vcl/messaging.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

namespace vcl {

namespace {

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

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool MakeAddress(const String& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

bool Watch(int epoll, int fd) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev) == 0;
}

bool PeerIsUs(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

String FallbackFolder() { return "/tmp/tallyfox-" + IntToStr(static_cast<int64_t>(::getuid())); }

// The folder of a socket path, made or checked as our private one where it is not the
// runtime folder.
bool PrepareFolder(const String& socketPath, bool create, String* error) {
    const String folder = socketPath.substr(0, socketPath.rfind('/'));
    if (folder != FallbackFolder()) return true;
    return EnsurePrivateFolder(folder, create, error);
}

// Letters, digits, '.', '_' and '-' stay; every other byte becomes '_'.
String FileNamePart(const String& text) {
    String name;
    for (unsigned char ch : text) {
        bool safe = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                    ch == '.' || ch == '_' || ch == '-';
        name += safe ? static_cast<char>(ch) : '_';
    }
    return name;
}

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

String MessageEndpointDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "";
}

String MessageEndpointPath(const String& caption) {
    const String display = MessageEndpointDisplay();
    const String folder = MessageEndpointFolder();
    return folder + (folder == "/" ? "" : "/") + "tallyfox-" + FileNamePart(caption) +
           (display.empty() ? "" : "@" + FileNamePart(display)) + ".sock";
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

// --- the window's side --------------------------------------------------------------------------

MessageEndpoint::~MessageEndpoint() { Close(); }

bool MessageEndpoint::Open(const String& caption, Handler handler) {
    Close();
    OwnedFd epoll(::epoll_create1(EPOLL_CLOEXEC));
    OwnedFd timer(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (epoll.get() < 0 || timer.get() < 0 || !Watch(epoll.get(), timer.get())) return false;
    epoll_ = epoll.release();
    timer_ = timer.release();
    target_ = MessageEndpointPath(caption);
    handler_ = std::move(handler);
    const bool holding = TryTakeOver();
    ArmTimer();
    return holding;
}

bool MessageEndpoint::TryTakeOver() {
    if (!PrepareFolder(target_, true, nullptr)) return false;
    sockaddr_un addr;
    if (!MakeAddress(target_, addr)) return false;

    // The lock, not a probe connection, tells a live window from a stale socket file: a
    // probe would reach the live window's handler as an empty message.
    const String lockPath = target_.substr(0, target_.size() - 5) + ".lock";
    OwnedFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0) return false;
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return false;

    OwnedFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (sock.get() < 0) return false;
    struct stat st{};
    if (::lstat(target_.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return false;  // not ours to remove
        ::unlink(target_.c_str());                 // left by a window that is gone
    }
    if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    // Nobody can connect before listen, so the mode is set before the first sender comes.
    if (::chmod(target_.c_str(), 0600) != 0 || ::lstat(target_.c_str(), &st) != 0 ||
        ::listen(sock.get(), static_cast<int>(kMaxSenders)) != 0 || !Watch(epoll_, sock.get())) {
        ::unlink(target_.c_str());
        return false;
    }
    listen_ = sock.release();
    lockFd_ = lock.release();
    ino_ = st.st_ino;
    path_ = target_;
    return true;
}

void MessageEndpoint::Close() {
    for (const Sender& s : senders_) ::close(s.fd);
    senders_.clear();
    if (Holding()) {
        struct stat st{};
        if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == ino_ && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
        CloseFd(listen_);
        CloseFd(lockFd_);  // the lock file stays: removing it would race with the next window
        path_.clear();
    }
    CloseFd(timer_);
    CloseFd(epoll_);
    target_.clear();
    handler_ = nullptr;
    *open_ = false;
    open_ = std::make_shared<bool>(true);
}

void MessageEndpoint::HandleReady() {
    // Messages that arrive back to back are handled in one call, up to a bound, so that the
    // window repaints once for them rather than once each.
    for (size_t handled = 0; handled < kMaxSenders; ++handled)
        if (!HandleOne()) return;
}

bool MessageEndpoint::HandleOne() {
    if (epoll_ < 0) return false;
    // The handler may close this endpoint, or destroy it; this copy outlives both.
    const std::shared_ptr<bool> open = open_;
    epoll_event events[16];
    const int n = ::epoll_wait(epoll_, events, 16, 0);
    uint64_t expirations;
    (void)!::read(timer_, &expirations, sizeof expirations);
    if (!Holding()) TryTakeOver();
    DropExpired();
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == listen_) {
            if (Accept()) return *open;
            continue;
        }
        for (size_t k = 0; k < senders_.size(); ++k) {
            if (senders_[k].fd != fd) continue;
            if (Serve(k)) return *open;
            break;
        }
    }
    ArmTimer();
    return false;
}

bool MessageEndpoint::Accept() {
    // Bounded, so that one call stays short; the rest are taken at the next.
    for (size_t taken = 0; listen_ >= 0 && taken < kMaxSenders; ++taken) {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return false;
        }
        if (!PeerIsUs(fd) || !Watch(epoll_, fd)) {
            ::close(fd);
            continue;
        }
        if (senders_.size() == kMaxSenders) Drop(0);
        senders_.push_back({fd, Clock::now() + std::chrono::milliseconds(readDeadlineMs_), {}});
        // A sender's bytes usually come with it.
        if (Serve(senders_.size() - 1)) return true;
    }
    return false;
}

bool MessageEndpoint::Serve(size_t index) {
    Sender& s = senders_[index];
    char buf[16 * 1024];
    // Bounded, so that a sender that writes without pause cannot hold the window's thread; the
    // rest stays ready for the next call.
    for (size_t read = 0; read < kMaxReadPerCall;) {
        const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
        if (n > 0) {
            // Past the first kMaxMessageBytes the bytes are read and let go.
            const size_t room = kMaxMessageBytes - std::min(s.data.size(), kMaxMessageBytes);
            s.data.append(buf, std::min(room, static_cast<size_t>(n)));
            read += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) {
            Finish(index);
            return true;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        Drop(index);
        return false;
    }
    return false;
}

void MessageEndpoint::Drop(size_t index) {
    ::close(senders_[index].fd);
    senders_.erase(senders_.begin() + static_cast<std::ptrdiff_t>(index));
}

void MessageEndpoint::DropExpired() {
    const auto now = Clock::now();
    while (!senders_.empty() && senders_.front().deadline <= now) Drop(0);
}

void MessageEndpoint::ArmTimer() {
    itimerspec spec{};  // all zero: disarmed
    if (!Holding()) {
        spec.it_value.tv_nsec = kTakeOverRetryMs * 1000000L;
    } else if (!senders_.empty()) {
        const auto left = senders_.front().deadline - Clock::now();
        // At least a nanosecond: zero would disarm it.
        const long long ns = std::max<long long>(std::chrono::nanoseconds(left).count(), 1);
        spec.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        spec.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    ::timerfd_settime(timer_, 0, &spec, nullptr);
}

void MessageEndpoint::Finish(size_t index) {
    OwnedFd conn(senders_[index].fd);
    const std::string data = std::move(senders_[index].data);
    senders_.erase(senders_.begin() + static_cast<std::ptrdiff_t>(index));
    // Out of the watched set while the handler runs: loops inside it call HandleReady.
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, conn.get(), nullptr);
    ArmTimer();
    // The answer goes out however the handler ends: the result is 0 in every case.
    struct Answer {
        int fd;
        ~Answer() {
            const unsigned char zero[4] = {0, 0, 0, 0};
            (void)!::send(fd, zero, sizeof zero, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    } answer{conn.get()};
    // A copy: the handler may close or reopen this endpoint.
    Handler handler = handler_;
    if (handler) handler(data);
}

bool MessageEndpoint::Poll(int timeoutMs) {
    if (epoll_ < 0) return false;
    pollfd p{epoll_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    HandleReady();
    return true;
}

// --- the sender's side --------------------------------------------------------------------------

bool SendCopyData(const String& caption, const std::string& data, String* error) {
    auto fail = [&](const String& why) {
        if (error) *error = why;
        return false;
    };
    const String display = MessageEndpointDisplay();
    const String window = "the window captioned \"" + caption + "\"";
    const String noWindow =
        "no window captioned \"" + caption + "\" is running" + (display.empty() ? "" : " on display " + display);
    const String path = MessageEndpointPath(caption);
    String why;
    if (!PrepareFolder(path, false, &why)) return fail(why.empty() ? noWindow : why);
    sockaddr_un addr;
    if (!MakeAddress(path, addr)) return fail(path + ": path too long");

    // Blocking throughout: the answer comes when the handler has run, however long that takes,
    // and the kernel ends every wait when the window's process ends.
    OwnedFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0) return fail(SysErrorText(errno));
    while (::connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno == EINTR) continue;
        if (errno == ENOENT || errno == ECONNREFUSED) return fail(noWindow);
        return fail("cannot reach " + window + ": " + SysErrorText(errno));
    }
    if (!PeerIsUs(sock.get())) return fail(window + " belongs to another user");

    const String ended = window + " closed the connection without answering";
    for (size_t sent = 0; sent < data.size();) {
        const ssize_t n = ::send(sock.get(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n >= 0)
            sent += static_cast<size_t>(n);
        else if (errno != EINTR)
            return fail(ended);
    }
    ::shutdown(sock.get(), SHUT_WR);

    unsigned char answer[4];
    for (size_t got = 0; got < sizeof answer;) {
        const ssize_t n = ::recv(sock.get(), answer + got, sizeof answer - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            return fail(ended);
    }
    return true;
}

}  // namespace vcl
