// What the text links, the banners and the maker's page links open in the browser.
#include <gtest/gtest.h>

#include "promo_fixture.h"

namespace {

using namespace promotest;
using Opened = std::vector<std::string>;

// Adds clicks on the three kinds of control and a reader of the browser-open log.
class LinksTest : public PromoTest {
protected:
    // A left press and release over a Flash banner, as the player's window receives them.
    void ClickFlash(int slot) {
        // A press and a release go to the player's window procedure; the lParam packs x 10 in the
        // low word and y 20 in the high word.
        for (unsigned m : {vcl::WM_LBUTTONDOWN, vcl::WM_LBUTTONUP}) {
            vcl::TMessage msg{m, 0, (20 << 16) | 10, 0};
            vcl::Application->Dispatch([&] { form->FlashBanner(slot)->WndProc(msg); });
        }
    }
    void ClickLink(int slot) { vcl::Application->Dispatch([&] { form->TextLink(slot)->Click(); }); }
    void ClickGif(int slot) { vcl::Application->Dispatch([&] { form->GifBanner(slot)->Click(); }); }
    // Returns the opened addresses and clears the log, so each check sees only its own clicks.
    Opened TakeOpened() {
        Opened v = vcl::OpenedLog();
        vcl::OpenedLog().clear();
        return v;
    }
    // The partner id goes right after "?", with no parameter name.
    std::string QormandyAddress(const std::string& partner = kPartner) { return "http://" + kQormandy + "/?" + partner; }
};

// Text links open something only in modes "1", "3" and "2", each matched exactly; in slot order
// the tracking addresses go to casinos 1, 4, 2, 3.
TEST_F(LinksTest, TextLinksFollowTheModeExactly) {
    const Opened tracking = {Tracking(1), Tracking(4), Tracking(2), Tracking(3)};
    const Opened qormandy(4, QormandyAddress());
    struct Case {
        std::string mode;
        Opened expected;  // one click on each of the four links in slot order
    } cases[] = {
        {"1", tracking}, {"3", tracking}, {"2", qormandy},
        {"0", {}},       {"1\r\n", {}},   {" 3", {}},   {"4", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode \"" + c.mode + "\"");
        Serve(c.mode);
        Tick();
        // Drops anything opened during the run.
        TakeOpened();
        for (int s = 1; s <= 4; ++s) ClickLink(s);
        EXPECT_EQ(TakeOpened(), c.expected);
    }
}

TEST_F(LinksTest, BeforeAnyFeedTheTextLinksOpenNothing) {
    for (int s = 1; s <= 4; ++s) ClickLink(s);
    EXPECT_TRUE(TakeOpened().empty());
}

// Flash banners open their slot's tracking address in any mode, even "0" or "x".
TEST_F(LinksTest, FlashBannersOpenTheirSlotsTrackingAddressInAnyMode) {
    for (const std::string mode : {"1", "2", "3", "0", "x"}) {
        SCOPED_TRACE("mode \"" + mode + "\"");
        Serve(mode, {"a", "b", "c", "d"}, {"5", "6", "7", "5"});
        Tick();
        TakeOpened();
        for (int s = 1; s <= 4; ++s) ClickFlash(s);
        EXPECT_EQ(TakeOpened(), (Opened{Tracking(1), Tracking(4), Tracking(2), Tracking(3)}));
    }
    // Slot 4 plays a Qormandy movie in mode "3", yet its click goes to its own casino.
    EXPECT_NE(form->FlashBanner(4)->Movie().find("qorm1.swf"), std::string::npos);
}

// A run that stores "0" and then fails leaves the Flash banners of mode "1" in view.
TEST_F(LinksTest, AFailedRunsModeTakesEffectAtOnce) {
    // Mode "1" completes, then a run stores "0" and fails, so the Flash banners of mode "1" stay
    // shown.
    Serve("1");
    Tick();
    Serve("0");
    server.Remove("/aff/1c.txt");
    Tick();
    ASSERT_EQ(form->Feed.Mode, "0");
    ASSERT_TRUE(form->FlashBanner(2)->Visible());
    TakeOpened();
    // The stored "0" already rules the text links, so the click opens nothing.
    ClickLink(2);
    EXPECT_TRUE(TakeOpened().empty());
    ClickFlash(2);
    EXPECT_EQ(TakeOpened(), Opened{Tracking(4)});

    // A failed run's mode "2" makes the links open Qormandy at once.
    Serve("2");
    server.Remove("/aff/1c.txt");
    Tick();
    ClickLink(3);
    EXPECT_EQ(TakeOpened(), Opened{QormandyAddress()});
}

// GIF banners open Qormandy with the label's partner id at click time, even before any feed.
TEST_F(LinksTest, GifBannersOpenQormandyWithThePartnerIdOfTheMoment) {
    struct Case {
        std::string partner;
    } cases[] = {{kPartner}, {"abcdefabcdefabcdefabcdefabcdef12"}, {""}};
    for (const auto& c : cases) {
        form->lblAffiliate->SetCaption(c.partner);
        for (int s = 1; s <= 4; ++s) ClickGif(s);
        EXPECT_EQ(TakeOpened(), Opened(4, QormandyAddress(c.partner))) << c.partner;
    }
    // The same in a mode that shows them.
    Serve("2");
    Tick();
    form->lblAffiliate->SetCaption(kPartner);
    ClickGif(4);
    EXPECT_EQ(TakeOpened(), Opened{QormandyAddress()});
}

// In mode "2" a text link reads the partner id when clicked, while a Flash banner opens the
// address built at the run.
TEST_F(LinksTest, TextLinksInModeTwoCarryThePartnerIdOfTheMoment) {
    Serve("2");
    Tick();
    TakeOpened();
    form->lblAffiliate->SetCaption("");
    ClickLink(1);
    EXPECT_EQ(TakeOpened(), Opened{"http://" + kQormandy + "/?"});
    // The tracking addresses keep the id of their run.
    ClickFlash(1);
    EXPECT_EQ(TakeOpened(), Opened{Tracking(1)});
}

// Each language is chosen by pressing flag Img(122+lang), and codes maps it onto the site's path.
TEST_F(LinksTest, TheMakersPagesFollowTheLanguage) {
    const std::string codes[7] = {"", "ru", "en", "fr", "de", "it", "es"};
    for (int lang = 1; lang <= 6; ++lang) {
        SCOPED_TRACE("language " + std::to_string(lang));
        // The language's flag, as the player presses it.
        form->Img(122 + lang)->OnMouseDown(form->Img(122 + lang), vcl::TMouseButton::mbLeft, 0, 1, 1);
        ASSERT_EQ(form->Language, lang);
        TakeOpened();
        vcl::Application->Dispatch([&] { form->labelStrategies->Click(); });
        vcl::Application->Dispatch([&] { form->LabelHelp->Click(); });
        EXPECT_EQ(TakeOpened(), (Opened{"http://" + kSite + "/" + codes[lang] + "/roulette_strategy.html",
                                        "http://" + kSite + "/" + codes[lang] + "/help.html"}));
    }
    // Languages outside 1 to 6 open no page.
    for (int lang : {0, 7}) {
        form->Language = lang;
        form->labelStrategies->Click();
        form->LabelHelp->Click();
        EXPECT_TRUE(TakeOpened().empty()) << lang;
    }
    EXPECT_TRUE(dialogs.Dialogs().empty());
}

// Opening goes through a browser that does not exist, yet all four openings are logged and no
// dialog shows.
TEST_F(LinksTest, AMissingBrowserIsNotReported) {
    env.Set("BROWSER", (cwd.Path() / "no-such-browser").string());
    Serve("1");
    Tick();
    ClickLink(1);
    ClickFlash(1);
    ClickGif(1);
    vcl::Application->Dispatch([&] { form->LabelHelp->Click(); });
    EXPECT_EQ(TakeOpened().size(), 4u);
    EXPECT_TRUE(dialogs.Dialogs().empty());
}

}  // namespace
