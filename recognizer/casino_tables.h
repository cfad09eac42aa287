// The four casino tables: lines 0..36 the signatures of the numbers, 37 and 38 the X and Y
// offsets of the capture.
#pragma once

#include <cstdint>
#include <utility>

#include "vcl/sysutils.h"

namespace tracker {
class TForm1;
}

namespace recognizer {

inline constexpr int kOffsetXLine = 37;
inline constexpr int kOffsetYLine = 38;

// The capture offsets (X, Y) of the selected table; 0, 0 while none is selected. A line that
// is not an integer raises EConvertError.
std::pair<int32_t, int32_t> CaptureOffsets(const tracker::TForm1& form);

// Adds dx to line 37 and dy to line 38 of the selected table (32-bit arithmetic); nothing
// while none is selected.
void OffsetStep(tracker::TForm1& form, int dx, int dy);

// Line n (0..36) of the selected table := the last signature. Nothing while no table is
// selected, and nothing while there is no signature yet: an empty line would break the table.
void StoreSignature(tracker::TForm1& form, int n);

// Which table item k (1..4) of the casino choice selects, and the promotion slot whose
// tracking address it opens.
int CasinoSlotOfItem(int item);

}  // namespace recognizer
