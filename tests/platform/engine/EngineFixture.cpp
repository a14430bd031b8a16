#include "EngineFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <unistd.h>

namespace enginetest {

namespace {

// The work folder, removed with its log when the test program that made it ends (a forked
// child that exits normally leaves it to its parent).
struct WorkFolder {
  WorkFolder() {
    path = (std::filesystem::temp_directory_path() / "qpx-engine-work-XXXXXX").string();
    if (!mkdtemp(path.data())) std::abort();
  }
  ~WorkFolder() {
    if (getpid() != owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
  pid_t owner { getpid() };
};

// Initialises the engine, and so makes the work folder, in the test program itself before any
// test runs: a test whose first engine runs in a forked child (which ends with _exit) would
// otherwise leave a folder of its own behind each time.
class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitEngineOnce(); }
};
::testing::Environment* const kEngineEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace

const std::string& WorkDir() {
  static const WorkFolder folder;
  return folder.path;
}

void InitEngineOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* bin = std::getenv("QPX_BIN_DIR");
    // An unset or empty variable falls back to the directory compiled in.
    const std::string programDir = bin && *bin ? bin : QPX_PROGRAM_DIR;
    OnInitMagick(programDir.c_str(), WorkDir().c_str(), (WorkDir() + "/Errorlog.txt").c_str());
  });
}

EnginePtr NewEngine() {
  InitEngineOnce();
  return EnginePtr(CrceateImgConvert());
}

Magick::Image QuadrantImage(size_t width, size_t height, bool alpha) {
  InitEngineOnce();
  Magick::Image image(Magick::Geometry(width, height), Magick::Color("white"));
  image.type(Magick::TrueColorType);
  image.fillColor("red");
  // Rectangle corners are inclusive, hence the - 1: for width 96 the left half is 0 to 47 and the
  // right half 48 to 95.
  image.draw(Magick::DrawableRectangle(0, 0, width / 2.0 - 1, height / 2.0 - 1));
  image.fillColor("lime");
  image.draw(Magick::DrawableRectangle(width / 2.0, 0, width - 1, height / 2.0 - 1));
  image.fillColor("blue");
  image.draw(Magick::DrawableRectangle(0, height / 2.0, width / 2.0 - 1, height - 1));
  if (alpha) {
    image.matte(true);
    image.alphaChannel(Magick::ActivateAlphaChannel);
    image.fillColor(Magick::Color("transparent"));
    image.draw(Magick::DrawableRectangle(width / 2.0, height / 2.0, width - 1, height - 1));
  }
  return image;
}

std::string PixelRgb(const Magick::Image& image, ssize_t x, ssize_t y) {
  Magick::Image direct = image;
  direct.classType(Magick::DirectClass);  // Magick++ 6 reads palette pixels from a stale index
  const Magick::ColorRGB c = direct.pixelColor(x, y);
  // Adding 0.5 rounds to the nearest step: 0.5 gives 128.
  const auto b = [](double v) { return std::to_string(static_cast<int>(v * 255 + 0.5)); };
  return b(c.red()) + "," + b(c.green()) + "," + b(c.blue());
}

void WriteImage(Magick::Image image, const std::string& magick, const std::string& path) {
  image.magick(magick);
  Magick::Blob blob;
  image.write(&blob);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(blob.data(), 1, blob.length(), f);
  std::fclose(f);
}

std::string SharedHeic(const std::string& name) {
  const std::string bytes = qpxtest::ReadFileBytes(qpxtest::TestDataPath("heic/" + name));
  if (bytes.empty()) {
    std::fprintf(stderr, "missing test file heic/%s\n", name.c_str());
    std::abort();
  }
  return bytes;
}

void Reserve(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) std::fclose(f);
}

}  // namespace enginetest
