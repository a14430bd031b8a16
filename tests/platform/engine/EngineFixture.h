#pragma once
// Shared set-up of the engine tests: the engine initialised once per test program with a work
// folder of its own, small generated images, and an owning handle for engine objects.

#include <tkm/ImgConvertApi.h>

#include <Magick++.h>

#include <memory>
#include <string>

namespace enginetest {

// The engine's work folder (created once; holds Errorlog.txt).
const std::string& WorkDir();
void InitEngineOnce();

struct EngineDeleter {
  void operator()(IImgConvert* engine) const { ReleaseImgConvert(engine); }
};
using EnginePtr = std::unique_ptr<IImgConvert, EngineDeleter>;
EnginePtr NewEngine();

// A w x h picture whose four quadrants have different colours (red top-left, green top-right,
// blue bottom-left, white bottom-right), so orientation mistakes show.
Magick::Image QuadrantImage(size_t width, size_t height, bool alpha = false);
// Colour of a pixel as 8-bit "r,g,b".
std::string PixelRgb(const Magick::Image& image, ssize_t x, ssize_t y);
// Writes an image in the given ImageMagick format to a file.
void WriteImage(Magick::Image image, const std::string& magick, const std::string& path);
// A file of the HEIC test data (tests/data/heic); aborts the test program when it is missing,
// so no test passes on an empty file.
std::string SharedHeic(const std::string& name);
// Reserves path as the program does: an empty file.
void Reserve(const std::string& path);

}  // namespace enginetest
