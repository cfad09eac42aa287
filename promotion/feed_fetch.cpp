#include "promotion/feed_fetch.h"

#include "vcl/forms.h"

namespace promotion {

struct FeedFetch::List {
    FeedFetch* owner;  // nullptr once the list has ended: its answers still queued are dropped
    size_t count;
    Step step;
    End end;
};

FeedFetch::~FeedFetch() {
    if (list_) {
        list_->owner = nullptr;
        client_->SetAborted(true);
    }
    // The worker's request ends at once; it posts its answer into the void and returns.
    if (worker_.joinable()) worker_.join();
}

void FeedFetch::Start(vcl::TIdHTTP& client, std::vector<std::string> addresses, Step step, End end) {
    // The last list's worker has posted its last answer or was aborted: it is ending.
    if (worker_.joinable()) worker_.join();
    client_ = &client;
    client.SetAborted(false);
    auto list = std::make_shared<List>(List{this, addresses.size(), std::move(step), std::move(end)});
    list_ = list;
    worker_ = std::thread([&client, list, addresses = std::move(addresses)] {
        for (size_t i = 0; i < addresses.size(); ++i) {
            std::optional<std::string> body;
            try {
                body = client.Get(addresses[i]);
            } catch (...) {
                // any error ends the list
            }
            const bool failed = !body;
            vcl::TApplication::Post([list, i, body = std::move(body)]() mutable {
                if (list->owner) list->owner->Deliver(*list, i, std::move(body));
            });
            if (failed) return;
        }
    });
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
    list->end(complete);
}

}  // namespace promotion
