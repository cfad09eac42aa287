// Screen capture, the capture file and its CRC-32: the signature of what the screen shows.
#pragma once

#include <cstdint>

#include "vcl/graphics.h"

namespace tracker {
class TForm1;
}

namespace recognizer {

inline constexpr int kCaptureWidth = 80;
inline constexpr int kCaptureHeight = 20;

// Copies the screen rectangle into the bitmap (frame 0); nothing when a side is not positive.
void GrabScreenArea(int32_t x, int32_t y, int32_t width, int32_t height, vcl::TGraphic& bitmap);

// The IEEE 802.3 CRC-32 step over count (at least 1) bytes.
void CrcUpdate(const uint8_t* bytes, uint32_t count, uint32_t& crc);

// CRC-32 of a whole file. A read error gives 0 with errorFlag 1; a file that cannot be
// opened raises EFOpenError.
uint32_t FileCrc32(const vcl::String& fileName, uint8_t& errorFlag);

// The CRC as a signature: signed 32-bit decimal.
vcl::String SignatureText(uint32_t crc);

// Capture at offsets: grabs 80 x 20 at the window's outer Left + x, Top + y into the capture
// picture Image112, giving it a bitmap on the first capture.
void CaptureAt(tracker::TForm1& form, int32_t x, int32_t y);

// Writes the capture picture to "temp.bmp" (not while it is empty) and returns the file's CRC.
uint32_t CaptureFileCrc(tracker::TForm1& form);

}  // namespace recognizer
