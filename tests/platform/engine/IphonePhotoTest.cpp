#include "EngineFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A phone photo of current phones: 48-tile grid rotated by irot, HDR gain map, tmap item, ICC
// profile and an Exif item assigned to two images.
class IphonePhotoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_photo = m_dir.Write("IMG_0001.HEIC", enginetest::SharedHeic("iphone_hdr_gainmap_grid.heic"));
  }

  qpxtest::TempDir m_dir;
  std::string m_photo;
};

// Mean difference (0..255) between an output scaled to 24 x 32 and the reference made once
// from the repaired decode, over the top third of the picture.
double TopDifferenceFromReference(const std::string& path) {
  Magick::Image out(path);
  out.resize(Magick::Geometry("24x32!"));
  out.classType(Magick::DirectClass);
  Magick::Image reference(std::string(QPX_ENGINE_TEST_DATA) + "/iphone_hdr_gainmap_grid_24x32.ppm");
  reference.classType(Magick::DirectClass);
  double sum = 0;
  int n = 0;
  for (ssize_t y = 0; y < 11; ++y) {
    for (ssize_t x = 0; x < 24; ++x) {
      const Magick::ColorRGB a = out.pixelColor(x, y);
      const Magick::ColorRGB b = reference.pixelColor(x, y);
      sum += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
      n += 3;
    }
  }
  return sum / n * 255;
}

TEST_F(IphonePhotoTest, ProbeAndLoadAgreeOnThePortraitSize) {
  auto engine = enginetest::NewEngine();
  ImgInfo info {};
  engine->ProbeImage(&info, m_photo.c_str(), 0, 0);
  ASSERT_EQ(info.failed, 0) << engine->GetLastErrorText();
  EXPECT_EQ(info.width, 3024u);
  EXPECT_EQ(info.height, 4032u);
  EXPECT_EQ(info.fileSize, 955793u);
}

TEST_F(IphonePhotoTest, ConvertsUprightToJpgAndPngKeepingProfileAndExif) {
  for (const char* format : {"JPG", "PNG"}) {
    SCOPED_TRACE(format);
    const std::string out = m_dir.File(std::string("IMG_0001.") + format);
    enginetest::Reserve(out);
    auto engine = enginetest::NewEngine();
    ASSERT_TRUE(engine->LoadImage(m_photo.c_str())) << engine->GetLastErrorText();
    engine->PrepareLoadedImage();
    ASSERT_TRUE(engine->SetOutputFormat(format));
    ASSERT_TRUE(engine->SetQuality(90, format, 0));
    ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();

    Magick::Image written;
    written.ping(out);
    EXPECT_EQ(written.columns(), 3024u);
    EXPECT_EQ(written.rows(), 4032u);
    EXPECT_GT(written.iccColorProfile().length(), 0u);
    if (std::string(format) == "JPG") {
      EXPECT_EQ(written.attribute("exif:Make"), "Apple");
      EXPECT_EQ(written.attribute("exif:Orientation"), "1");
    }
    EXPECT_LT(TopDifferenceFromReference(out), 8.0);
  }
}

}  // namespace
