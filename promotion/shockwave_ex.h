// The Flash banner control: derives mouse-down, mouse-up, mouse-move and click events from
// the raw mouse messages on their way to the player, and can keep some of them from it.
#pragma once

#include "vcl/controls.h"

namespace promotion {

class TShockwaveFlashEx : public vcl::TShockwaveFlash {
public:
    explicit TShockwaveFlashEx(vcl::TComponent* owner) : vcl::TShockwaveFlash(owner) {}

    // OnMouseDown, OnMouseUp, OnMouseMove and OnClick are the control's event fields.
    bool LockMouseClick = false;
    bool PendingClick() const { return pendingClick_; }

    void WndProc(vcl::TMessage& msg) override;
    void Click() override;

protected:
    virtual void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    virtual void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    virtual void MouseMove(vcl::TShiftState shift, int x, int y);

private:
    bool pendingClick_ = false;
};

}  // namespace promotion
