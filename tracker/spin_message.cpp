// The spin message: another program enters a spin, or undoes the last one, by sending a short
// text to the main window.
#include <algorithm>
#include <cstring>

#include "tracker/form1.h"

namespace tracker {

using namespace vcl;

void TForm1::WMCopyData(const TCopyData& data) {
    // The text fits a 100-byte buffer with its terminating zero: at most 99 characters, up to
    // the first zero byte.
    char buffer[100] = {};
    const size_t limit = std::min<size_t>(data.Size, sizeof buffer - 1);
    size_t length = 0;
    while (length < limit && data.Data[length] != 0) {
        buffer[length] = static_cast<char>(data.Data[length]);
        ++length;
    }
    const String text(buffer, length);
    Lbl(1)->SetCaption(text);
    if (TSpeedButton* entry = EntryButton(text))
        entry->Click();
    else if (text == "undo")
        Button4->Click();
    CoolTrayIcon1->ShowBalloonHint(
        "Tallyfox", text == "undo" ? String("Последний результат отменен!") : "Принято число " + text + ".\r",
        TBalloonIcon::Info, 10);
}

}  // namespace tracker
