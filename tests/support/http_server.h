// A loopback HTTP server for tests. It listens on 127.0.0.1 at a free port from the moment it
// is built, answers each path with the response set for it (404 for any other path), logs
// every request, and stops in its destructor. Every connection gets one response and is
// closed ("Connection: close"), so each request of a client arrives on a fresh connection.
//
//   testsupport::HttpServer server;
//   server.Set("/aff/pm.txt", HttpResponse("1"));
//   server.Set("/cookie", HttpResponse().Header("Set-Cookie", "id=7; Path=/"));
//   http.Get(server.Url("/aff/pm.txt"));
//   server.Requests()[0].Header("User-Agent");
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// A scripted answer. Built in a chain:
//   HttpResponse("1")                                  200 with the body "1"
//   HttpResponse("gone").Status(404)
//   HttpResponse().Status(302).Header("Location", "/elsewhere")
//   HttpResponse().Fill(100 << 20).NoLength()          100 MB streamed, ended by the close
//   HttpResponse().Stall()                             takes the request, never answers
//   HttpResponse("1").Held()                           answers once the server is released
struct HttpResponse {
    HttpResponse() = default;
    explicit HttpResponse(std::string b) : body(std::move(b)) {}

    HttpResponse& Status(int s, std::string phrase = {}) {
        status = s;
        reason = std::move(phrase);
        return *this;
    }
    HttpResponse& Header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    HttpResponse& Fill(size_t bytes) {
        fillBytes = bytes;
        return *this;
    }
    HttpResponse& NoLength() {
        contentLength = false;
        return *this;
    }
    HttpResponse& Delay(int ms) {
        delayMs = ms;
        return *this;
    }
    HttpResponse& Stall() {
        stall = true;
        return *this;
    }
    HttpResponse& CloseMidBody() {
        closeMidBody = true;
        return *this;
    }
    HttpResponse& Held() {
        held = true;
        return *this;
    }

    int status = 200;
    std::string reason;  // empty: the usual phrase of the status
    // Sent as given, in this order (Set-Cookie, Location, ...).
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    size_t fillBytes = 0;        // when set, the body is this many 'x' bytes, streamed
    bool contentLength = true;   // false: no Content-Length, the body ends with the connection
    int delayMs = 0;             // wait this long before answering
    bool stall = false;          // take the request and never answer
    bool closeMidBody = false;   // send the head and half the body, then close
    bool held = false;           // wait for HttpServer::Release() before answering
};

struct HttpRequest {
    std::string method, target, version;  // "GET", "/aff/pm.txt?x=1", "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
    std::string head;  // the raw request head, up to and including the blank line

    std::string Path() const { return target.substr(0, target.find('?')); }
    bool Has(const std::string& name) const {
        for (const auto& h : headers)
            if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return true;
        return false;
    }
    // The first value of the header (name compared without case), "" when absent.
    std::string Header(const std::string& name) const {
        for (const auto& h : headers)
            if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
        return {};
    }
};

class HttpServer {
public:
    HttpServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listen_ < 0) throw std::runtime_error("test server: socket failed");
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 64) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ::close(listen_);
            throw std::runtime_error("test server: cannot listen on 127.0.0.1");
        }
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~HttpServer() {
        stop_ = true;
        acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(mu_);
            workers.swap(workers_);
        }
        for (auto& t : workers) t.join();
        ::close(listen_);
    }

    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int Port() const { return port_; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string Url(const std::string& target) const { return "http://" + HostPort() + target; }

    // The response for a path (the target without its query); replaces an earlier one.
    void Set(const std::string& path, HttpResponse response) {
        std::lock_guard<std::mutex> lock(mu_);
        routes_[path] = std::move(response);
    }
    void Remove(const std::string& path) {
        std::lock_guard<std::mutex> lock(mu_);
        routes_.erase(path);
    }

    std::vector<HttpRequest> Requests() const {
        std::lock_guard<std::mutex> lock(mu_);
        return log_;
    }
    size_t RequestCount(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mu_);
        return static_cast<size_t>(
            std::count_if(log_.begin(), log_.end(), [&](const HttpRequest& r) { return r.Path() == path; }));
    }
    void ClearLog() {
        std::lock_guard<std::mutex> lock(mu_);
        log_.clear();
    }
    // Lets held answers go, those waiting and those still to come.
    void Release() { released_ = true; }

private:
    static constexpr int kTickMs = 20;

    void AcceptLoop() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, kTickMs) <= 0) continue;
            int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c < 0) continue;
            std::lock_guard<std::mutex> lock(mu_);
            workers_.emplace_back([this, c] {
                Serve(c);
                ::close(c);
            });
        }
    }

    // Waits for the socket until the server stops; false then.
    bool Wait(int fd, short events) {
        while (!stop_) {
            pollfd p{fd, events, 0};
            int r = ::poll(&p, 1, kTickMs);
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
        return false;
    }

    bool SendAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n > 0) {
                data += n;
                size -= static_cast<size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!Wait(fd, POLLOUT)) return false;
            } else {
                return false;  // the client has gone
            }
        }
        return true;
    }

    static std::string Phrase(int status) {
        switch (status) {
            case 200: return "OK";
            case 204: return "No Content";
            case 301: return "Moved Permanently";
            case 302: return "Found";
            case 304: return "Not Modified";
            case 400: return "Bad Request";
            case 403: return "Forbidden";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            case 503: return "Service Unavailable";
            default: return "Status";
        }
    }

    static HttpRequest Parse(const std::string& head) {
        HttpRequest r;
        r.head = head;
        size_t pos = 0;
        bool first = true;
        while (pos < head.size()) {
            size_t end = head.find("\r\n", pos);
            if (end == std::string::npos) end = head.size();
            std::string line = head.substr(pos, end - pos);
            pos = end + 2;
            if (line.empty()) break;
            if (first) {
                first = false;
                size_t a = line.find(' '), b = line.rfind(' ');
                r.method = line.substr(0, a);
                if (a != std::string::npos && b > a) {
                    r.target = line.substr(a + 1, b - a - 1);
                    r.version = line.substr(b + 1);
                }
                continue;
            }
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            size_t v = line.find_first_not_of(' ', colon + 1);
            r.headers.emplace_back(line.substr(0, colon), v == std::string::npos ? "" : line.substr(v));
        }
        return r;
    }

    void Serve(int fd) {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (head.size() > 64 * 1024) return;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                head.append(buf, static_cast<size_t>(n));
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!Wait(fd, POLLIN)) return;
            } else {
                return;
            }
        }
        head.resize(head.find("\r\n\r\n") + 4);
        HttpRequest request = Parse(head);
        HttpResponse response;
        {
            std::lock_guard<std::mutex> lock(mu_);
            log_.push_back(request);
            auto it = routes_.find(request.Path());
            if (it != routes_.end()) {
                response = it->second;
            } else {
                response.status = 404;
                response.body = "not found";
            }
        }

        if (response.stall) {
            // Hold the connection until the client leaves or the server stops.
            while (Wait(fd, POLLIN)) {
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
            }
            return;
        }
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(response.delayMs);
             !stop_ && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (response.held && !released_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (stop_) return;

        const size_t size = response.fillBytes ? response.fillBytes : response.body.size();
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                          (response.reason.empty() ? Phrase(response.status) : response.reason) + "\r\n";
        for (const auto& h : response.headers) out += h.first + ": " + h.second + "\r\n";
        if (response.contentLength) out += "Content-Length: " + std::to_string(size) + "\r\n";
        out += "Connection: close\r\n\r\n";
        if (!SendAll(fd, out.data(), out.size())) return;

        const size_t limit = response.closeMidBody ? size / 2 : size;
        if (response.fillBytes) {
            const std::string chunk(64 * 1024, 'x');
            for (size_t sent = 0; sent < limit;) {
                size_t n = std::min(chunk.size(), limit - sent);
                if (!SendAll(fd, chunk.data(), n)) return;
                sent += n;
            }
        } else if (!SendAll(fd, response.body.data(), limit)) {
            return;
        }
        ::shutdown(fd, SHUT_WR);
        // Let the client read to the end before the socket goes.
        while (Wait(fd, POLLIN)) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
        }
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> released_{false};
    std::thread acceptor_;
    mutable std::mutex mu_;
    std::vector<std::thread> workers_;
    std::map<std::string, HttpResponse> routes_;
    std::vector<HttpRequest> log_;
};

}  // namespace testsupport
