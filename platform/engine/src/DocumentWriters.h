#pragma once
// Output formats whose ImageMagick coder is unusable here, written as small documents around an
// embedded raster: a one-page PDF with the image as JPEG data, an SVG with the image as PNG data.

#include <cstdint>
#include <string>

namespace tkm {

// jpeg: baseline JPEG data of an RGB (3 components) or gray (1) image of width x height pixels;
// dpi: pixels per inch of the page (<= 0 means 72).
std::string BuildPdf(const std::string& jpeg, uint32_t width, uint32_t height, int components, double dpi);
std::string BuildSvg(const std::string& png, uint32_t width, uint32_t height);

}  // namespace tkm
