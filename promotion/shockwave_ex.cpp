/*
 * Outside design mode, turns the Flash player's raw mouse messages into the control's mouse-down,
 * mouse-up, mouse-move and click events before passing them on. pendingClick_ is set by a left or
 * right press. It is cleared by a mouse-leave, a left release, or a right release that opens the
 * popup menu. While LockMouseClick is set, left presses, releases and double-clicks and right
 * releases are kept from the player.
 */
#include "promotion/shockwave_ex.h"

namespace promotion {

using namespace vcl;

void TShockwaveFlashEx::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TShockwaveFlashEx::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
    // WndProc sets pendingClick_ only after MouseDown and clears it only after MouseUp returns, so
    // a left press and release inside the control raise OnClick here.
    if (pendingClick_) Click();
}

void TShockwaveFlashEx::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TShockwaveFlashEx::Click() {
    if (OnClick) OnClick(this);
}

void TShockwaveFlashEx::WndProc(TMessage& msg) {
    if (Designing) {
        TShockwaveFlash::WndProc(msg);
        return;
    }
    if (msg.Msg == CM_MOUSELEAVE) {
        pendingClick_ = false;
        TShockwaveFlash::WndProc(msg);
        return;
    }
    if (msg.Msg < WM_MOUSEFIRST || msg.Msg > WM_MOUSELAST) {
        TShockwaveFlash::WndProc(msg);
        return;
    }
    const TShiftState shift = KeysToShiftState(msg.WParam & 0xFFFF);
    // LParam holds x in the low and y in the high 16 bits; the int16_t cast keeps positions left
    // of or above the control negative, so 0xFFFE reads as -2.
    const int x = static_cast<int16_t>(msg.LParam & 0xFFFF);
    const int y = static_cast<int16_t>((msg.LParam >> 16) & 0xFFFF);
    switch (msg.Msg) {
    case WM_MOUSEMOVE:
        MouseMove(shift, x, y);
        break;
    case WM_LBUTTONDOWN:
        MouseDown(TMouseButton::mbLeft, shift, x, y);
        pendingClick_ = true;
        break;
    case WM_LBUTTONUP:
        MouseUp(TMouseButton::mbLeft, shift, x, y);
        pendingClick_ = false;
        break;
    case WM_RBUTTONDOWN:
        pendingClick_ = true;
        break;
    case WM_RBUTTONUP:
        if (PopupMenu && pendingClick_) {
            pendingClick_ = false;
            int sx = 0, sy = 0;
            ClientToScreen(x, y, sx, sy);
            PopupMenu->Popup(sx, sy);
        }
        break;
    default:
        break;
    }
    // Comes after the switch, so a right press still sets pendingClick_ even when the player never
    // sees it.
    if (msg.Msg == WM_RBUTTONDOWN && !Menu()) {
        msg.Result = 0;
        return;
    }
    if (LockMouseClick && (msg.Msg == WM_LBUTTONDOWN || msg.Msg == WM_LBUTTONUP ||
                           msg.Msg == WM_LBUTTONDBLCLK || msg.Msg == WM_RBUTTONUP)) {
        msg.Result = 0;
        return;
    }
    TShockwaveFlash::WndProc(msg);
}

}  // namespace promotion
