// A small loopback HTTP server for the feed fuzz target: one thread, one connection at a time
// (the feed asks one request after another), an answer per path, nothing kept per request, so it
// can serve millions of requests in one process.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace fuzzing {

class FeedServer {
public:
    FeedServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("feed server: cannot listen on 127.0.0.1");
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~FeedServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    void Set(const std::string& path, int status, std::string body) {
        std::lock_guard<std::mutex> lock(mu_);
        routes_[path] = {status, std::move(body)};
    }

private:
    void Loop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            Serve(c);
            ::close(c);
        }
    }

    static bool SendAll(int fd, const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            const ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }

    // Waits until the client has sent something or gone; false after the hang guard or when the
    // server stops. The window's own time-outs (5 s for a request) end a slow request long before
    // this guard, so a time-out that a run meets is always the window's, never the server's.
    bool WaitFor(int c) {
        const auto until = std::chrono::steady_clock::now() + kHangGuard;
        while (!stop_ && std::chrono::steady_clock::now() < until) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    void Serve(int c) {
        std::string head;
        char buf[2048];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
            if (!WaitFor(c)) return;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, static_cast<size_t>(n));
        }
        const size_t a = head.find(' '), b = head.find(' ', a + 1);
        std::string path = a == std::string::npos || b == std::string::npos ? std::string() : head.substr(a + 1, b - a - 1);
        path = path.substr(0, path.find('?'));
        std::pair<int, std::string> answer{404, "not found"};
        {
            std::lock_guard<std::mutex> lock(mu_);
            auto it = routes_.find(path);
            if (it != routes_.end()) answer = it->second;
        }
        SendAll(c, "HTTP/1.1 " + std::to_string(answer.first) + " X\r\nContent-Length: " +
                       std::to_string(answer.second.size()) + "\r\nConnection: close\r\n\r\n" + answer.second);
        ::shutdown(c, SHUT_WR);
        // Let the client read to the end before the socket goes.
        while (WaitFor(c))
            if (::recv(c, buf, sizeof buf, 0) <= 0) return;
    }

    // Only a client that hangs reaches it; a busy machine does not.
    static constexpr std::chrono::seconds kHangGuard{60};

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mu_;
    std::map<std::string, std::pair<int, std::string>> routes_;
};

}  // namespace fuzzing
