// The Flash banner control: events derived from the player's mouse messages, and which
// messages the player still receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "promotion/shockwave_ex.h"

namespace {

using namespace vcl;
using promotion::TShockwaveFlashEx;
using Log = std::vector<std::string>;
using Msgs = std::vector<unsigned>;

// Gives the letter the event log uses for a button; any button other than left or right logs as
// "M".
std::string ButtonName(TMouseButton b) {
    return b == TMouseButton::mbLeft ? "L" : b == TMouseButton::mbRight ? "R" : "M";
}

class FlashExTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The control's left and top are 48 and 526; the popup test adds these to a client point
        // to get the screen point, so (3,4) becomes (51,530).
        flash.SetBounds(48, 526, 125, 125);
        flash.OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            Record(s, "down " + ButtonName(b) + " " + std::to_string(sh) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        flash.OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            Record(s, "up " + ButtonName(b) + " " + std::to_string(sh) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        flash.OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
            Record(s, "move " + std::to_string(sh) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        flash.OnClick = [this](TObject* s) { Record(s, "click"); };
    }
    // Every handler logs through here, which checks that the sender is the control itself and that
    // the player's message count still equals the count Send took, so the event fired before the
    // message reached the player.
    void Record(TObject* sender, const std::string& what) {
        EXPECT_EQ(sender, &flash) << what;
        // Events come before the player sees the message.
        EXPECT_EQ(flash.PlayerMessages().size(), seenBefore) << what;
        events.push_back(what);
    }
    intptr_t Send(unsigned m, uintptr_t keys = 0, int x = 10, int y = 20) {
        // lParam packs y into the high word and x into the low word, each cut to 16 bits, so x =
        // -5 travels as 0xFFFB and must be read back as signed. Result starts at 77, so a test can
        // tell a message the control answered with 0 from one left to the player.
        TMessage msg{m, keys, static_cast<intptr_t>((uint32_t(uint16_t(y)) << 16) | uint16_t(x)), 77};
        // Taken before WndProc so that Record can compare against it.
        seenBefore = flash.PlayerMessages().size();
        flash.WndProc(msg);
        return msg.Result;
    }
    void SendAll(const Msgs& ms) {
        for (unsigned m : ms) Send(m);
    }

    TShockwaveFlashEx flash{nullptr};
    Log events;
    size_t seenBefore = 0;
};

struct SeqCase {
    std::string name;
    Msgs sent;
    Log events;
    Msgs player;
};

TEST_F(FlashExTest, MessageSequences) {
    const unsigned LD = WM_LBUTTONDOWN, LU = WM_LBUTTONUP, LDC = WM_LBUTTONDBLCLK, RD = WM_RBUTTONDOWN,
                   RU = WM_RBUTTONUP, MV = WM_MOUSEMOVE, LEAVE = CM_MOUSELEAVE;
    // Each row gives the messages sent, the events expected in order, and the messages the player
    // should receive in order.
    const SeqCase cases[] = {
        {"left press and release", {LD, LU}, {"down L 0 10,20", "up L 0 10,20", "click"}, {LD, LU}},
        {"double-click sets no flag", {LDC, LU}, {"up L 0 10,20"}, {LDC, LU}},
        {"full double-click", {LD, LU, LDC, LU},
         {"down L 0 10,20", "up L 0 10,20", "click", "up L 0 10,20"}, {LD, LU, LDC, LU}},
        {"right press then left release", {RD, LU}, {"up L 0 10,20", "click"}, {RD, LU}},
        {"leaving clears the flag", {LD, MV, LEAVE, LU},
         {"down L 0 10,20", "move 0 10,20", "up L 0 10,20"}, {LD, MV, LEAVE, LU}},
        {"a release clears the flag", {LD, LU, LU},
         {"down L 0 10,20", "up L 0 10,20", "click", "up L 0 10,20"}, {LD, LU, LU}},
        {"right release without a menu keeps the flag", {RD, RU, LU}, {"up L 0 10,20", "click"}, {RD, RU, LU}},
        {"other buttons and the wheel raise nothing",
         {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MOUSEWHEEL, LU},
         {"up L 0 10,20"},
         {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MOUSEWHEEL, LU}},
        {"messages outside the mouse range pass untouched", {0x01FF, 0x020B, 0x000F, LU},
         {"up L 0 10,20"}, {0x01FF, 0x020B, 0x000F, LU}},
    };
    // All cases run on one control in turn, so each must leave the pending-click flag clear. The
    // check at the top catches a case that did not, and start drops the player messages left by
    // earlier cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(flash.PendingClick());
        events.clear();
        const size_t start = flash.PlayerMessages().size();
        SendAll(c.sent);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(Msgs(flash.PlayerMessages().begin() + long(start), flash.PlayerMessages().end()), c.player);
        EXPECT_FALSE(flash.PendingClick());
        events.clear();
    }
}

// 0x7FFF and -32768 are the extremes of a signed 16-bit coordinate. Each MK_ key flag in wParam
// must come out as the matching ss flag.
TEST_F(FlashExTest, CoordinatesAreSignedAndTheKeysGiveTheShiftState) {
    Send(WM_MOUSEMOVE, MK_SHIFT | MK_LBUTTON, -5, 300);
    Send(WM_LBUTTONDOWN, MK_CONTROL | MK_RBUTTON | MK_MBUTTON, 0x7FFF, -32768);
    Send(WM_LBUTTONUP, 0, -1, -1);
    const std::string down = "down L " + std::to_string(ssCtrl | ssRight | ssMiddle) + " 32767,-32768";
    EXPECT_EQ(events, (Log{"move " + std::to_string(ssShift | ssLeft) + " -5,300", down, "up L 0 -1,-1", "click"}));
}

TEST_F(FlashExTest, LockMouseClickKeepsClicksFromThePlayerButNotTheEvents) {
    flash.LockMouseClick = true;
    const Msgs sent = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                       WM_RBUTTONDBLCLK, WM_MOUSEWHEEL};
    std::vector<intptr_t> results;
    // Results are kept in the order sent, to line up with the expected list below.
    for (unsigned m : sent) results.push_back(Send(m));
    EXPECT_EQ(events, (Log{"move 0 10,20", "down L 0 10,20", "up L 0 10,20", "click"}));
    EXPECT_EQ(flash.PlayerMessages(), (Msgs{WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_MOUSEWHEEL}));
    // The kept messages answer 0; the rest are the player's to answer.
    EXPECT_EQ(results, (std::vector<intptr_t>{77, 0, 0, 0, 77, 0, 77, 77}));
    // The right press still set the flag.
    EXPECT_TRUE(flash.PendingClick());
}

TEST_F(FlashExTest, WithThePlayersMenuOffARightPressNeverReachesItButSetsTheFlag) {
    flash.SetMenu(false);
    // With the player's menu off, the control answers the right press itself with 0, so the player
    // never receives it.
    EXPECT_EQ(Send(WM_RBUTTONDOWN), 0);
    EXPECT_TRUE(flash.PlayerMessages().empty());
    EXPECT_TRUE(flash.PendingClick());
    Send(WM_RBUTTONUP);
    Send(WM_LBUTTONUP);
    EXPECT_EQ(flash.PlayerMessages(), (Msgs{WM_RBUTTONUP, WM_LBUTTONUP}));
    EXPECT_EQ(events, (Log{"up L 0 10,20", "click"}));
    // The setting is read at each press.
    flash.SetMenu(true);
    Send(WM_RBUTTONDOWN);
    EXPECT_EQ(flash.PlayerMessages().back(), WM_RBUTTONDOWN);
}

TEST_F(FlashExTest, ARightClickPopsUpThePopupMenuAtTheScreenPoint) {
    TPopupMenu menu(nullptr);
    flash.PopupMenu = &menu;

    // The right release comes with no press before it, so it raises no popup but still reaches the
    // player.
    Send(WM_RBUTTONUP, 0, 3, 4);  // no press before: the flag is clear
    EXPECT_EQ(menu.PopupCount, 0);

    Send(WM_RBUTTONDOWN, MK_RBUTTON, 3, 4);
    Send(WM_RBUTTONUP, 0, 3, 4);
    EXPECT_EQ(menu.PopupCount, 1);
    // The screen point is the control's origin plus the client point: 48 + 3 and 526 + 4.
    EXPECT_EQ(menu.LastX, 48 + 3);
    EXPECT_EQ(menu.LastY, 526 + 4);
    EXPECT_FALSE(flash.PendingClick());
    // Right clicks raise no mouse events at all.
    EXPECT_TRUE(events.empty());
    // The player got the press and the release.
    EXPECT_EQ(flash.PlayerMessages(), (Msgs{WM_RBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}));

    // A left release after the menu is no click; a left press first makes one.
    Send(WM_LBUTTONUP);
    // The popup cleared the flag, so this release raises "up" but no click.
    EXPECT_EQ(events, (Log{"up L 0 10,20"}));
}

TEST_F(FlashExTest, AtDesignTimeEveryMessageReachesThePlayerAndNothingElseHappens) {
    Send(WM_LBUTTONDOWN);  // the flag is set before the designer takes over
    events.clear();
    // Designing is switched on only after the press, so the flag is already set when the designer
    // takes over.
    flash.Designing = true;
    const Msgs sent = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, CM_MOUSELEAVE, WM_RBUTTONDOWN};
    flash.SetMenu(false);
    flash.LockMouseClick = true;
    // Each message answers 77, meaning the control answered none of them itself, despite the lock
    // and the menu setting.
    for (unsigned m : sent) EXPECT_EQ(Send(m), 77);
    EXPECT_TRUE(events.empty());
    // The offset of one skips the left press sent before design time began.
    EXPECT_EQ(Msgs(flash.PlayerMessages().begin() + 1, flash.PlayerMessages().end()), sent);
    // Not even the mouse-leave notification cleared the flag.
    EXPECT_TRUE(flash.PendingClick());
}

TEST_F(FlashExTest, WithoutHandlersNothingIsRaisedAndThePlayerStillGetsItsMessages) {
    // The handlers are never assigned, so Record never runs, and the player must still receive
    // every message.
    TShockwaveFlashEx bare(nullptr);
    for (unsigned m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
        TMessage msg{m, 0, 0, 0};
        bare.WndProc(msg);
    }
    EXPECT_EQ(bare.PlayerMessages(), (Msgs{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

}  // namespace
