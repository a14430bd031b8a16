#pragma once
// Output formats whose ImageMagick coder is unusable here or needs more than a blob: a one-page
// PDF with the image as JPEG data, an SVG with the image as PNG data, and MPC, a header file
// with a "<stem>.cache" companion that ImageMagick can only write by name.

#include "CoderWriter.h"

#include <Magick++.h>

#include <cstdint>
#include <string>

namespace tkm {

// jpeg: baseline JPEG data of an RGB (3 components) or gray (1) image of width x height pixels;
// dpi: pixels per inch of the page (<= 0 means 72).
std::string BuildPdf(const std::string& jpeg, uint32_t width, uint32_t height, int components, double dpi);
std::string BuildSvg(const std::string& png, uint32_t width, uint32_t height);

// The writers put the result under `path` only once it is complete. False with the program's
// error text ("Err:...") on failure.
// quality 1..100 (0: 92); density in dpi (0: the image's own).
bool WritePdf(const Magick::Image& image, int quality, double density, const CancelledFn& cancelled,
              const std::string& path, std::string& error);
bool WriteSvg(const Magick::Image& image, const CancelledFn& cancelled, const std::string& path, std::string& error);
// The companion "<stem>.cache" never replaces an existing file: the save fails instead.
bool WriteMpc(Magick::Image& image, const std::string& path, std::string& error);

}  // namespace tkm
