#include "vcl/http.h"

#include <curl/curl.h>

#include <algorithm>

namespace vcl {

namespace {

void GlobalInit() {
    static const bool done = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw EIdException("HTTP library failed to start");
        return true;
    }();
    (void)done;
}

struct Transfer {
    std::string body;
    size_t maxBody = 0;
    bool tooLarge = false;
    std::string statusLine;  // of the last response head
};

size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    if (len > t->maxBody - t->body.size()) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, len);
    return len;
}

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    std::string line(data, len);
    if (line.rfind("HTTP/", 0) == 0) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        t->statusLine = line;
    }
    return len;
}

const char* const kAborted = "Request aborted";

// Runs the transfer to its end, or until `aborted` is set (CURLE_ABORTED_BY_CALLBACK).
CURLcode Perform(CURLM* multi, CURL* c, const std::atomic<bool>& aborted) {
    if (curl_multi_add_handle(multi, c) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode rc = CURLE_OK;
    for (;;) {
        if (aborted) {
            rc = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        if (!running) {
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left))
                if (m->msg == CURLMSG_DONE) rc = m->data.result;
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
    }
    // An aborted request does not wait for a name lookup still running in its own thread.
    if (rc == CURLE_ABORTED_BY_CALLBACK) curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
    curl_multi_remove_handle(multi, c);
    curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 0L);
    return rc;
}

}  // namespace

struct TIdHTTP::Impl {
    CURL* curl = nullptr;
    // Drives the transfer in place of curl_easy_perform, whose wait nothing can cut short:
    // SetAborted wakes this one's poll.
    CURLM* multi = nullptr;
    ~Impl() {
        if (multi) curl_multi_cleanup(multi);
        if (curl) curl_easy_cleanup(curl);
    }
};

TIdHTTP::TIdHTTP(TComponent* owner) : TComponent(owner), impl_(std::make_unique<Impl>()) {
    GlobalInit();
    // One handle for the client's life: its cookie store outlives every request.
    impl_->curl = curl_easy_init();
    impl_->multi = curl_multi_init();
    if (!impl_->curl || !impl_->multi) throw EIdException("HTTP library failed to start");
    // The in-memory cookie engine; set once, as each setting adds to the handle's list.
    curl_easy_setopt(impl_->curl, CURLOPT_COOKIEFILE, "");
}

TIdHTTP::~TIdHTTP() = default;

void TIdHTTP::SetAborted(bool aborted) {
    aborted_ = aborted;
    // Wakes the request waiting now, or else the next one's first wait.
    if (aborted) curl_multi_wakeup(impl_->multi);
}

std::string TIdHTTP::Get(const String& url) {
    if (aborted_) throw EIdException(kAborted);
    // Every option but the cookie engine is set afresh: the members may have changed.
    CURL* c = impl_->curl;

    Transfer t;
    t.maxBody = MaxBodyBytes;
    char err[CURL_ERROR_SIZE] = {};

    curl_slist* headers = nullptr;
    // An empty member sends no such header; "Name:" removes one libcurl would add itself.
    headers = curl_slist_append(headers, ("Accept:" + (Accept.empty() ? "" : " " + Accept)).c_str());
    if (!ContentType.empty()) headers = curl_slist_append(headers, ("Content-Type: " + ContentType).c_str());
    struct SlistFree {
        curl_slist* l;
        ~SlistFree() { curl_slist_free_all(l); }
    } freeHeaders{headers};

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_USERAGENT, UserAgent.empty() ? nullptr : UserAgent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Time-outs of zero would mean none at all.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, ConnectTimeoutMs)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1, TotalTimeoutMs)));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxBodyBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);

    const CURLcode rc = Perform(impl_->multi, c, aborted_);
    long code = 0;
    if (!t.statusLine.empty()) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);  // else no answer came
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);

    if (rc == CURLE_ABORTED_BY_CALLBACK) throw EIdException(kAborted);
    // A status other than success is the error, whatever happened to its body.
    if (code != 0 && (code < 200 || code > 299)) {
        throw EIdHTTPProtocolException(static_cast<int>(code), t.statusLine);
    }
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        throw EIdException("Response body exceeds " + IntToStr(static_cast<int64_t>(MaxBodyBytes)) + " bytes");
    if (rc != CURLE_OK) {
        String text = err[0] ? String(err) : String(curl_easy_strerror(rc));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '.')) text.pop_back();
        if (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT) throw EIdException(text);
        throw EIdSocketError(text);
    }
    return std::move(t.body);
}

}  // namespace vcl
