// A synchronous HTTP client (libcurl): HTTP/1.1, the configured headers, cookies held in
// memory for the client's life, no proxy, redirects not followed, any status but a success
// (2xx) an error, and a connect and a total time-out so no request blocks without bound.
//
// A request may run on another thread than the one that made the client (one request at a
// time; change the members only while none runs). SetAborted ends it from any thread at once.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "vcl/classes.h"

namespace vcl {

// Every error a request raises derives from EIdException.
class EIdException : public Exception { using Exception::Exception; };
// The server answered with a status other than 2xx; Message is its status line.
class EIdHTTPProtocolException : public EIdException {
public:
    EIdHTTPProtocolException(int code, String message) : EIdException(std::move(message)), ErrorCode(code) {}
    int ErrorCode;
};
// No connection, a broken one, or a time-out.
class EIdSocketError : public EIdException { using EIdException::EIdException; };

class TIdHTTP : public TComponent {
public:
    explicit TIdHTTP(TComponent* owner);
    ~TIdHTTP() override;
    String UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
    String Accept = "text/html, */*";
    String ContentType = "text/html";
    int ConnectTimeoutMs = 5000;
    int TotalTimeoutMs = 10000;
    size_t MaxBodyBytes = 1 << 20;  // a larger body fails the request (EIdException)

    // GET of a full address; returns the body byte for byte.
    std::string Get(const String& url);

    // While set, every request fails at once (EIdException), a request already waiting on
    // another thread included. Safe from any thread.
    void SetAborted(bool aborted);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::atomic<bool> aborted_{false};
};

}  // namespace vcl
