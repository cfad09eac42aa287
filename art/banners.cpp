// The four animated promotion banners, 100 x 100: 9, 8, 12 and 2 frames.
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "draw.h"
#include "font.h"

namespace art {

namespace {

using namespace colors;
constexpr double kPi = std::numbers::pi;
constexpr int kSize = 100;

// Fills the square with a top-to-bottom gradient, then draws a 2-pixel border in the edge colour
// on top of it.
Canvas Backdrop(Rgba top, Rgba bottom, Rgba edge) {
    Canvas c(kSize, kSize, top);
    c.FillRectV(0, 0, kSize, kSize, top, bottom);
    c.StrokeRect(0, 0, kSize, kSize, edge, 2);
    return c;
}

// Varnel: a wheel turning a ninth of a turn per frame.
Animation Varnel() {
    Animation a;
    for (int f = 0; f < 9; ++f) {
        Canvas c = Backdrop(Rgb(96, 14, 30), Rgb(40, 6, 16), kGold);
        DrawTextCentered(c, "VARNEL", 50, 12, TextStyle{2.0, 2.0, kGold});
        // The angle steps by 2π/9, so the nine frames cover one full turn. A tenth frame would
        // equal frame 0, which lets the loop repeat without a jump.
        DrawWheel(c, 50, 53, 27, f * 2 * kPi / 9);
        DrawTextCentered(c, "CASINO", 50, 90, TextStyle{1.0, 1.0, kWhite});
        a.frames.push_back(std::move(c));
        a.delaysCs.push_back(10);
    }
    return a;
}

// Tresmond: a bonus sign with chasing lights around its edge.
Animation Tresmond() {
    Animation a;
    constexpr int kBulbs = 32;
    for (int f = 0; f < 8; ++f) {
        Canvas c = Backdrop(Rgb(18, 30, 84), Rgb(8, 12, 40), Rgb(60, 80, 160));
        for (int i = 0; i < kBulbs; ++i) {
            // Bulbs along the border, 8 a side.
            const int side = i / 8, k = i % 8;
            // k runs 0..7, so t is 6, 17, ... 83. Side 0 walks the top edge rightward, side 1 the
            // right edge downward, side 2 the bottom leftward (k 0 gives x 94) and side 3 the left
            // edge upward.
            const double t = 6 + k * 11.0;
            const double x = side == 0 ? t : side == 1 ? 94 : side == 2 ? 100 - t : 6;
            const double y = side == 0 ? 6 : side == 1 ? t : side == 2 ? 94 : 100 - t;
            // Every fourth bulb is lit. Adding f moves the lit set by one bulb each frame, and the
            // pattern repeats every 4 frames.
            const bool on = (i + f) % 4 == 0;
            c.FillCircle(x, y, 2.4, on ? Rgb(255, 236, 120) : Rgb(90, 80, 40));
        }
        DrawTextCentered(c, "TRESMOND", 50, 24, TextStyle{1.5, 1.6, kGold});
        DrawTextCentered(c, "$500", 50, 50, TextStyle{3.0, 3.0, kWhite});
        DrawTextCentered(c, "BONUS", 50, 76, TextStyle{1.5, 1.6, kAccent});
        a.frames.push_back(std::move(c));
        a.delaysCs.push_back(12);
    }
    return a;
}

// Fallowin: the ball runs round a slowly turning wheel, a twelfth of a lap per frame.
Animation Fallowin() {
    Animation a;
    for (int f = 0; f < 12; ++f) {
        Canvas c = Backdrop(Rgb(12, 70, 40), Rgb(4, 30, 16), Rgb(200, 170, 90));
        DrawTextCentered(c, "FALLOWIN", 50, 11, TextStyle{1.5, 1.6, kWhite});
        // The negative angle turns the wheel the other way, a thirty-sixth of a turn per frame, so
        // over 12 frames it moves a third of a turn.
        DrawWheel(c, 50, 52, 29, -f * 2 * kPi / 36);
        // Subtracting π/2 starts the ball at the top, since y grows downward. Radius 26.5 keeps it
        // just inside the wheel's radius of 29.
        const double ball = f * 2 * kPi / 12 - kPi / 2;
        c.FillCircle(50 + std::cos(ball) * 26.5, 52 + std::sin(ball) * 26.5, 2.6, Rgb(250, 250, 250));
        DrawTextCentered(c, "PLAY", 50, 90, TextStyle{1.0, 1.0, kGold});
        a.frames.push_back(std::move(c));
        a.delaysCs.push_back(8);
    }
    return a;
}

// Qormandy: a blinking call to play.
Animation Qormandy() {
    Animation a;
    for (int f = 0; f < 2; ++f) {
        // Frame 0 has a gold border and white text, frame 1 dimmer ones, so the two frames
        // alternate as a blink.
        Canvas c = Backdrop(Rgb(40, 16, 70), Rgb(14, 6, 30), f == 0 ? kGold : Rgb(120, 90, 40));
        DrawTextCentered(c, "QORMANDY", 50, 16, TextStyle{1.5, 1.6, kGold});
        Canvas chip = Chip(34);
        c.Draw(chip, 33, 30);
        const Rgba ink = f == 0 ? kWhite : Rgb(90, 70, 120);
        DrawTextCentered(c, "PLAY NOW", 50, 80, TextStyle{1.5, 1.6, ink});
        a.frames.push_back(std::move(c));
        a.delaysCs.push_back(50);
    }
    return a;
}

}  // namespace

// Slots 1 to 4 select a banner. Any other slot throws invalid_argument, with the slot number in
// the message.
Animation Banner(int slot) {
    switch (slot) {
        case 1: return Varnel();
        case 2: return Tresmond();
        case 3: return Fallowin();
        case 4: return Qormandy();
    }
    throw std::invalid_argument("no banner " + std::to_string(slot));
}

}  // namespace art
