/*
 * Tests the TIdHTTP client against a local HttpServer: each test sets a response per path, calls
 * Get, and checks the returned body or the exception type, then reads back the requests the server
 * logged. The server's log (Requests, RequestCount, ClearLog) builds up over a test, so counts
 * hold only from the start or from the last ClearLog. Status errors are expected as
 * EIdHTTPProtocolException and refused connections and time-outs as EIdSocketError; other failures
 * are checked only against EIdException. Several tests also check that the same client keeps
 * working, cookies included, after a failure or an abort.
 */
#include "vcl/http.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include "support/http_server.h"

using testsupport::HttpResponse;
using testsupport::HttpServer;
using vcl::TIdHTTP;
using namespace std::chrono_literals;

namespace {

// A port that refuses: bound and held, never listening.
class RefusingPort {
public:
    // sin_port stays zero from the value-initialisation, so bind picks a free loopback port and
    // getsockname reads back which one; the socket never listens, so a connection to that port is
    // refused.
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname needs len to hold the buffer's size on entry.
        socklen_t len = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        // The kernel reports the port in network byte order.
        port_ = ntohs(a.sin_port);
    }
    // Closing frees the port; until then no other socket can bind it and start accepting.
    ~RefusingPort() { ::close(fd_); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/aff/pm.txt"; }

private:
    // Kept open for the object's lifetime, which is what keeps the port reserved.
    int fd_;
    int port_ = 0;
};

}  // namespace

TEST(HttpRequest, SendsExactlyTheConfiguredHeadersOverHttp11) {
    HttpServer server;
    server.Set("/aff/pm.txt", HttpResponse("1"));
    TIdHTTP http(nullptr);
    // A proxy in the environment must not be used.
    struct ProxyVariable {
        // Port 1 on loopback is not served, so a client that used this proxy would fail instead of
        // reaching the test server.
        ProxyVariable() { ::setenv("http_proxy", "http://127.0.0.1:1", 1); }
        // Unset at scope end, so tests that follow see no proxy.
        ~ProxyVariable() { ::unsetenv("http_proxy"); }
    };
    {
        ProxyVariable proxy;
        EXPECT_EQ(http.Get(server.Url("/aff/pm.txt")), "1");
    }

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/aff/pm.txt");
    EXPECT_EQ(r.version, "HTTP/1.1");
    EXPECT_EQ(r.Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(r.Header("Accept"), "text/html, */*");
    EXPECT_EQ(r.Header("Content-Type"), "text/html");
    EXPECT_EQ(r.Header("Host"), server.HostPort());
    // Nothing else: in particular no Accept-Encoding, so nothing is decoded.
    std::set<std::string> names;
    for (const auto& h : r.headers) names.insert(h.first);
    // A set of names checks which headers were sent, not their order.
    EXPECT_EQ(names, (std::set<std::string>{"Host", "User-Agent", "Accept", "Content-Type"}));
}

// Members are read on each request, so changes between two Gets show in the second; Content-Type,
// left alone, keeps its default.
TEST(HttpRequest, ChangedMembersAreSentOnTheNextRequest) {
    HttpServer server;
    server.Set("/a", HttpResponse("x"));
    TIdHTTP http(nullptr);
    http.Get(server.Url("/a"));
    http.UserAgent = "Probe/2";
    http.Accept = "text/plain";
    http.Get(server.Url("/a"));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header("User-Agent"), "Probe/2");
    EXPECT_EQ(requests[1].Header("Accept"), "text/plain");
    EXPECT_EQ(requests[1].Header("Content-Type"), "text/html");
}

TEST(HttpBody, ReturnedByteForByte) {
    // An empty body, CRLF, an embedded NUL (hence the explicit length), non-ASCII bytes and a body
    // over 300000 bytes.
    const std::string cases[] = {
        std::string(),
        "1\r\n",
        std::string("a\0b\r\nc\n\r \t", 11),
        std::string("\xef\xbb\xbf\xd0\x9f\xff\x80", 7),
        std::string(300000, 'z') + "end",
    };
    HttpServer server;
    TIdHTTP http(nullptr);
    for (const auto& body : cases) {
        // Each body is served both as built and through NoLength, so the client must end the body
        // by either means.
        for (bool withLength : {true, false}) {
            HttpResponse r(body);
            server.Set("/b", withLength ? r : r.NoLength());
            EXPECT_EQ(http.Get(server.Url("/b")), body) << "length " << body.size() << " with length " << withLength;
        }
    }
}

TEST(HttpBody, ContentEncodingLabelIsNotDecoded) {
    HttpServer server;
    // Content-Encoding is the server's label only: the bytes come back as sent.
    server.Set("/g", HttpResponse("not really gzip").Header("Content-Encoding", "gzip"));
    TIdHTTP http(nullptr);
    EXPECT_EQ(http.Get(server.Url("/g")), "not really gzip");
}

TEST(HttpStatus, AnythingButSuccessRaisesWithTheCodeAndIsNotFollowed) {
    // The bool adds a Location header to /target; its count staying 0 shows that 301 and 302 are
    // not followed.
    const std::pair<int, bool> cases[] = {{404, false}, {500, false}, {301, true}, {302, true}, {304, false}};
    HttpServer server;
    server.Set("/target", HttpResponse("moved here"));
    TIdHTTP http(nullptr);
    for (const auto& c : cases) {
        // Cleared per case so the /target count belongs to this status alone.
        server.ClearLog();
        HttpResponse r("error page");
        r.Status(c.first);
        if (c.second) r.Header("Location", "/target");
        server.Set("/x", r);
        try {
            http.Get(server.Url("/x"));
            ADD_FAILURE() << c.first << " did not raise";
        } catch (const vcl::EIdHTTPProtocolException& e) {
            EXPECT_EQ(e.ErrorCode, c.first);
            // rfind at 0 is a prefix test, e.g. "HTTP/1.1 404 " for the 404 case.
            EXPECT_EQ(e.Message.rfind("HTTP/1.1 " + std::to_string(c.first) + " ", 0), 0u) << e.Message;
        }
        EXPECT_EQ(server.RequestCount("/target"), 0u) << c.first;
    }
    // Other 2xx statuses are success.
    server.Set("/x", HttpResponse("fine").Status(203));
    EXPECT_EQ(http.Get(server.Url("/x")), "fine");
}

TEST(HttpStatus, ErrorWithHugeBodyIsStillAProtocolError) {
    HttpServer server;
    // 50u << 20 is 52428800 bytes; the body's size must not turn the 404 into another kind of
    // error.
    server.Set("/x", HttpResponse().Status(404).Fill(50u << 20));
    TIdHTTP http(nullptr);
    EXPECT_THROW(http.Get(server.Url("/x")), vcl::EIdHTTPProtocolException);
}

TEST(HttpCookies, SetByOneResponseAreSentOnLaterRequestsOfTheSameClient) {
    HttpServer server;
    server.Set("/set", HttpResponse("ok")
                           .Header("Set-Cookie", "session=abc123; Path=/")
                           .Header("Set-Cookie", "lang=ru; Path=/aff"));
    server.Set("/aff/pm.txt", HttpResponse("1"));
    server.Set("/other", HttpResponse("2"));
    TIdHTTP http(nullptr);
    http.Get(server.Url("/set"));
    http.Get(server.Url("/aff/pm.txt"));
    http.Get(server.Url("/other"));
    // A failed request does not lose them.
    EXPECT_THROW(http.Get(server.Url("/missing")), vcl::EIdHTTPProtocolException);
    http.Get(server.Url("/other"));

    auto r = server.Requests();
    // The five requests: /set, /aff/pm.txt, /other, /missing, /other.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_FALSE(r[0].Has("Cookie"));
    // /aff/pm.txt lies under both Path=/ and Path=/aff, so it gets both cookies in unspecified
    // order; /other gets only session.
    const std::string both = r[1].Header("Cookie");
    EXPECT_NE(both.find("session=abc123"), std::string::npos) << both;
    EXPECT_NE(both.find("lang=ru"), std::string::npos) << both;
    EXPECT_EQ(r[2].Header("Cookie"), "session=abc123");
    EXPECT_EQ(r[4].Header("Cookie"), "session=abc123");

    // Another client has its own, empty store.
    TIdHTTP fresh(nullptr);
    fresh.Get(server.Url("/other"));
    EXPECT_FALSE(server.Requests().back().Has("Cookie"));
}

TEST(HttpFailure, BrokenOrEndlessTransfersRaise) {
    struct Case {
        const char* name;
        HttpResponse response;
    };
    // 100u << 20 is 104857600 bytes; the delayed response waits far past the 400 ms total
    // time-out.
    const Case cases[] = {
        {"stalled", HttpResponse().Stall()},
        {"slower than the time-out", HttpResponse("late").Delay(60000)},
        {"closed mid-body", HttpResponse(std::string(10000, 'q')).CloseMidBody()},
        {"huge with length", HttpResponse().Fill(100u << 20)},
        {"huge without length", HttpResponse().Fill(100u << 20).NoLength()},
    };
    HttpServer server;
    for (const auto& c : cases) {
        server.Set("/x", c.response);
        // A fresh client per case, so one case's failure cannot carry into the next.
        TIdHTTP http(nullptr);
        http.ConnectTimeoutMs = 500;
        // Each case must fail within these limits, whatever its transfer looks like.
        http.TotalTimeoutMs = 400;
        EXPECT_THROW(http.Get(server.Url("/x")), vcl::EIdException) << c.name;
    }
}

TEST(HttpFailure, BodyLimitIsTheMember) {
    HttpServer server;
    server.Set("/x", HttpResponse(std::string(1000, 'a')));
    TIdHTTP http(nullptr);
    // The limit is inclusive: 1000 bytes pass at 1000 and fail at 999, with or without a length.
    http.MaxBodyBytes = 1000;
    EXPECT_EQ(http.Get(server.Url("/x")).size(), 1000u);
    http.MaxBodyBytes = 999;
    EXPECT_THROW(http.Get(server.Url("/x")), vcl::EIdException);
    server.Set("/x", HttpResponse(std::string(1000, 'a')).NoLength());
    EXPECT_THROW(http.Get(server.Url("/x")), vcl::EIdException);
}

TEST(HttpFailure, TimeOutIsASocketError) {
    HttpServer server;
    server.Set("/x", HttpResponse().Stall());
    TIdHTTP http(nullptr);
    http.TotalTimeoutMs = 200;
    EXPECT_THROW(http.Get(server.Url("/x")), vcl::EIdSocketError);
}

TEST(HttpFailure, RefusedConnectionIsASocketError) {
    RefusingPort port;
    TIdHTTP http(nullptr);
    EXPECT_THROW(http.Get(port.Url()), vcl::EIdSocketError);
    // Also right after an error status from another server.
    HttpServer server;
    // The server has nothing set for /missing; the protocol error in between must not change how
    // the next refused connection is reported.
    EXPECT_THROW(http.Get(server.Url("/missing")), vcl::EIdHTTPProtocolException);
    EXPECT_THROW(http.Get(port.Url()), vcl::EIdSocketError);
}

TEST(HttpFailure, OnlyHttpAndHttpsAddressesAreFetched) {
    // mkdtemp fills the XXXXXX and creates the folder.
    char dir[] = "/tmp/http_test_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/pm.txt";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("1", f);
    std::fclose(f);
    TIdHTTP http(nullptr);
    // The file exists and is readable, so its refusal comes from the scheme, not from a missing
    // file.
    for (const std::string& url : {"file://" + file, std::string("ftp://127.0.0.1/x"), std::string("not an address")})
        EXPECT_THROW(http.Get(url), vcl::EIdException) << url;
    std::remove(file.c_str());
    ::rmdir(dir);
}

TEST(HttpFailure, ClientStaysUsableAfterAFailure) {
    HttpServer server;
    server.Set("/stall", HttpResponse().Stall());
    server.Set("/ok", HttpResponse("fine"));
    TIdHTTP http(nullptr);
    // 200 ms is short enough that the stalled request fails quickly.
    http.TotalTimeoutMs = 200;
    EXPECT_THROW(http.Get(server.Url("/stall")), vcl::EIdSocketError);
    // A sound request must not meet the short time-out on a busy machine.
    http.TotalTimeoutMs = 60000;
    EXPECT_EQ(http.Get(server.Url("/ok")), "fine");
}

// Another thread ends a request at once: one waiting on a silent server, and every later one
// until the abort is lifted; the client then works as before, cookies included.
TEST(HttpAbort, EndsTheWaitingRequestAtOnceAndEveryOneAfterUntilLifted) {
    HttpServer server;
    server.Set("/stall", HttpResponse().Stall());
    server.Set("/ok", HttpResponse("fine").Header("Set-Cookie", "id=7; Path=/"));
    TIdHTTP http(nullptr);
    http.ConnectTimeoutMs = 60000;
    http.TotalTimeoutMs = 60000;
    EXPECT_EQ(http.Get(server.Url("/ok")), "fine");

    // std::launch::async runs the Get on another thread, so this thread is free to call SetAborted
    // while it waits.
    auto waiting = std::async(std::launch::async, [&]() -> std::string {
        try {
            http.Get(server.Url("/stall"));
            return "no error";
        } catch (const vcl::EIdException& e) {
            return e.Message;
        }
    });
    // Up to 6000 times 10 ms, a minute, for the server to log the request, so the abort hits a
    // request in flight and not one yet to start.
    for (int i = 0; i < 6000 && server.RequestCount("/stall") == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.RequestCount("/stall"), 1u);
    const auto start = std::chrono::steady_clock::now();
    http.SetAborted(true);
    // The time-out would hold it a minute; half of that is a hang guard.
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    // The message, not just the type, tells an abort from a time-out.
    EXPECT_EQ(waiting.get(), "Request aborted");
    // Reported for reading only; nothing asserts on the time.
    std::cout << "[ figures  ] an aborted request ended after "
              << std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count()
              << " us\n";

    // While aborted, a Get fails before anything reaches the server, as the empty log shows.
    server.ClearLog();
    EXPECT_THROW(http.Get(server.Url("/ok")), vcl::EIdException);
    EXPECT_TRUE(server.Requests().empty());

    // Lifting the abort restores the client, and the cookie set by the first /ok is still sent.
    http.SetAborted(false);
    EXPECT_EQ(http.Get(server.Url("/ok")), "fine");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Header("Cookie"), "id=7");
}
