#include "promotion/feed_fetch.h"

#include <atomic>
#include <chrono>

#include "vcl/forms.h"

namespace promotion {

struct FeedFetch::List {
    // The window's side. owner is nullptr once the list has ended: its answers still queued
    // are dropped.
    FeedFetch* owner = nullptr;
    size_t count = 0;
    Step step;
    End end;
    // The worker's side.
    std::atomic<bool> over{false};  // the list has ended or was abandoned: nobody waits for it
    std::function<void()> beforePost;
};

FeedFetch::~FeedFetch() {
    if (list_) {
        list_->owner = nullptr;
        list_->over = true;
        client_->SetAborted(true);
    }
    // The worker's request ends at once; it posts its answer into the void and returns.
    if (worker_.joinable()) worker_.join();
}

void FeedFetch::Start(vcl::TIdHTTP& client, std::vector<std::string> addresses, Step step, End end) {
    // The last list's worker has posted its last answer, or knows that nobody waits: it is ending.
    if (worker_.joinable()) worker_.join();
    client_ = &client;
    client.SetAborted(false);
    const size_t count = addresses.size();
    std::shared_ptr<List> list;
    try {
        list = std::make_shared<List>();
        list->beforePost = TestFaults.beforePost;
        if (TestFaults.beforeThreadStart) TestFaults.beforeThreadStart();
        worker_ = std::thread([&client, list, addresses = std::move(addresses)] {
            // Posts the answer to request i (none: it failed); false when it cannot be posted.
            const auto post = [&list](size_t i, std::optional<std::string> body) noexcept {
                try {
                    if (list->beforePost) list->beforePost();
                    vcl::TApplication::Post([list, i, body = std::move(body)]() mutable {
                        if (list->owner) list->owner->Deliver(*list, i, std::move(body));
                    });
                    return true;
                } catch (...) {
                    return false;
                }
            };
            for (size_t i = 0; i < addresses.size(); ++i) {
                std::optional<std::string> body;
                try {
                    body = client.Get(addresses[i]);
                } catch (...) {
                    // any error ends the list
                }
                const bool failed = !body;
                if (!post(i, std::move(body))) {
                    // The answer is lost, so the list ends here as if the request had failed. The
                    // window waits for that news: it goes again until it is posted or nobody waits.
                    while (!post(i, std::nullopt) && !list->over)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return;
                }
                if (failed) return;
            }
        });
    } catch (const std::exception&) {
        // No worker (no threads or no memory left): the list ends at once, as a failed one.
        return end(false);
    }
    // The window's side of the list is read only on the window's thread, after Start.
    list->owner = this;
    list->count = count;
    list->step = std::move(step);
    list->end = std::move(end);
    list_ = std::move(list);
}

void FeedFetch::Deliver(List& list, size_t index, std::optional<std::string> body) {
    if (!body) return Finish(false);
    try {
        list.step(index, std::move(*body));
    } catch (...) {
        // The list ends here: the worker's request fails at once.
        client_->SetAborted(true);
        Finish(false);
        throw;
    }
    if (index + 1 == list.count) Finish(true);
}

void FeedFetch::Finish(bool complete) {
    // Held here: End may start the next list.
    const std::shared_ptr<List> list = std::move(list_);
    list->owner = nullptr;
    list->over = true;
    list->end(complete);
}

}  // namespace promotion
