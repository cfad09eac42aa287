// The promotion feed: nine text files from the feed server decide what the promotion row shows
// and where its links lead.
#include "common/deployment.h"
#include "common/program_files.h"
#include "tracker/form1.h"

namespace tracker {

using namespace vcl;

namespace {

// The tracking server numbers the casinos 1 Varnel, 2 Fallowin, 3 Corbelle, 4 Tresmond.
constexpr int kCasinoNumber[4] = {1, 4, 2, 3};

// Each slot's own casino.
const char* const kCasinoHost[4] = {deployment::VarnelHost, deployment::TresmondHost,
                                    deployment::FallowinHost, deployment::CorbelleHost};

// Banner movies by selector "1".."7", after the Program Files folder.
const char* const kMovie[7] = {
    "\\Brindlemoor\\pics\\_varnel.swf", "\\Brindlemoor\\pics\\_tresmond.swf",
    "\\Brindlemoor\\pics\\_fallow.swf", "\\Brindlemoor\\pics\\_corbelle.swf",
    "\\Brindlemoor\\pics\\qorm1.swf",   "\\Brindlemoor\\pics\\qorm2.swf",
    "\\Brindlemoor\\pics\\qorm3.swf",
};

constexpr int kFeedInterval = 20 * 60 * 1000;

// The nine files, in the order a run fetches them: the mode, four link captions, four banner
// selectors.
const char* const kFeedFiles[9] = {"/aff/pm.txt", "/aff/1c.txt", "/aff/2c.txt", "/aff/3c.txt", "/aff/4c.txt",
                                   "/aff/1b.txt", "/aff/2b.txt", "/aff/3b.txt", "/aff/4b.txt"};

}  // namespace

// The requests run off the window's thread (FeedRequests); each answer is stored on it as it
// comes, in the order of the files, so a run that fails part way leaves what it fetched before
// the failure. Timer2 stands still while a run is in flight: the next run comes one interval
// after this one's end.
void TForm1::Timer2Timer(TObject*) {
    if (FeedRequests.Busy()) return;
    const String feed = deployment::HttpBase(deployment::FeedHost(), 80);
    std::vector<std::string> addresses;
    for (const char* path : kFeedFiles) addresses.push_back(feed + path);
    Timer2->SetEnabled(false);
    FeedRequests.Start(
        *IdHTTP1, std::move(addresses), [this](size_t file, std::string body) { StoreFeedFile(file, body); },
        [this](bool complete) {
            Timer2->SetEnabled(true);
            if (complete) ArrangeFeedRow();
        });
}

// One answer of a run, stored as the synchronous run stored it when its request returned.
void TForm1::StoreFeedFile(size_t file, const String& body) {
    if (file == 0) {
        Feed.Mode = body;
        const String tracking = deployment::HttpBase(deployment::TrackingHost(), 555);
        for (size_t i = 0; i < 4; ++i)
            Feed.TrackingAddress[i] =
                tracking + "/?partner=" + lblAffiliate->Caption() + "&casino=" + IntToStr(kCasinoNumber[i]);
    } else if (file <= 4) {
        Feed.LinkCaption[file - 1] = body;
    } else {
        Feed.BannerSelector[file - 5] = body;
        if (file == 8) Feed.ShowFlag.fill("1");
    }
}

// After a complete run; an error here goes to the error box.
void TForm1::ArrangeFeedRow() {
    for (int s = 1; s <= 4; ++s) TextLink(s)->SetCaption(Feed.LinkCaption[size_t(s - 1)]);
    Timer2->SetInterval(kFeedInterval);

    const auto place = [this](int linkTop, int flashTop, int gifTop) {
        for (int s = 1; s <= 4; ++s) {
            TextLink(s)->SetTop(linkTop);
            FlashBanner(s)->SetTop(flashTop);
            GifBanner(s)->SetTop(gifTop);
        }
    };
    const auto shown = [this](int s) { return Feed.ShowFlag[size_t(s - 1)] == "1"; };
    const auto captionOwnHosts = [this] {
        for (int s = 1; s <= 4; ++s) TextLink(s)->SetCaption(kCasinoHost[s - 1]);
    };

    const String& mode = Feed.Mode;
    if (mode == "0") {
        for (int s = 1; s <= 4; ++s) {
            TextLink(s)->Hide();
            FlashBanner(s)->Hide();
            GifBanner(s)->Hide();
        }
        place(808, 700, 700);
    } else if (mode == "1") {
        captionOwnHosts();
        for (int s = 1; s <= 4; ++s) {
            if (Compactness == 1) {
                TextLink(s)->Show();
                FlashBanner(s)->Hide();
            } else if (Compactness == 0) {
                TextLink(s)->Hide();
                FlashBanner(s)->Show();
            }
            GifBanner(s)->Hide();
        }
        place(528, 526, 700);
    } else if (mode == "2") {
        if (Compactness == 1) {
            for (int s = 1; s <= 4; ++s) {
                TextLink(s)->SetCaption(deployment::QormandyHost());
                TextLink(s)->Show();
                FlashBanner(s)->Hide();
                GifBanner(s)->Hide();
            }
        } else if (Compactness == 0) {
            for (int s = 1; s <= 4; ++s) {
                TextLink(s)->Hide();
                FlashBanner(s)->Hide();
                GifBanner(s)->Show();
            }
        }
        place(528, 700, 536);
    } else if (mode == "3") {
        if (Compactness == 1) {
            for (int s = 1; s <= 4; ++s) {
                TextLink(s)->SetVisible(shown(s));
                FlashBanner(s)->Hide();
                GifBanner(s)->Hide();
            }
        } else if (Compactness == 0) {
            captionOwnHosts();
            for (int s = 1; s <= 4; ++s) {
                TextLink(s)->Hide();
                FlashBanner(s)->SetVisible(shown(s));
                GifBanner(s)->Hide();
            }
        }
        place(528, 526, 700);
        for (int s = 1; s <= 4; ++s) {
            const String& selector = Feed.BannerSelector[size_t(s - 1)];
            if (selector.size() == 1 && selector[0] >= '1' && selector[0] <= '7')
                FlashBanner(s)->SetMovie(GetProgramFilesDir() + kMovie[selector[0] - '1']);
        }
    }
}

}  // namespace tracker
