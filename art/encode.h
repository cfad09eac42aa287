// File encoders for the generated pictures. Every encoder is deterministic: the same canvas
// always gives the same bytes.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

namespace art {

// Baseline JPEG, no chroma subsampling (small lettering stays sharp). Transparent pixels
// are laid over black.
std::string EncodeJpeg(const Canvas& canvas, int quality = 90);
// 8-bit RGBA PNG.
std::string EncodePng(const Canvas& canvas);
// Animated GIF89a: one global palette for all frames, each frame delayCs hundredths of a
// second, looping forever (NETSCAPE2.0 application extension, loop count 0).
std::string EncodeGif(const std::vector<Canvas>& frames, const std::vector<int>& delaysCs);
// Windows BMP, 24 bits per pixel: 14 + 40 header bytes, rows bottom-up padded to 4 bytes.
std::string EncodeBmp24(const Canvas& canvas);
// An empty uncompressed Flash movie ("FWS"): a frame rectangle of widthPx x heightPx, the
// frame rate, one frame (a ShowFrame tag) and the End tag.
std::string EncodeEmptySwf(int widthPx, int heightPx, int framesPerSecond, int version = 6);

}  // namespace art
