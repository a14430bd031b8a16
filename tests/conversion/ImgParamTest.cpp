/*
 * Pins down the conversion settings object: its starting values, the folder it proposes for
 * output, how the product folder is joined on, and what copies and range checks do. Settings are
 * plain fields that the tests set directly; the getters derive the usable value from them and
 * leave the field as it was. The default folder depends on HOME and XDG_CONFIG_HOME, so the test
 * for it swaps both through a scope guard and works in a temporary home.
 */
#include "conversion/ImgParam.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

using SOUI::SStringW;

namespace {

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied into a string before setenv runs, since the pointer from getenv may
  // not survive the change.
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = getenv(name)) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_old) setenv(m_name, m_old->c_str(), 1);
    else unsetenv(m_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive the scope; string literals do.
  const char* m_name;
  // Empty means the variable did not exist, and the destructor then removes it instead of leaving
  // it set to an empty text.
  std::optional<std::string> m_old;
};

}  // namespace

TEST(ImgParam, DefaultsAreTheDocumentedOnes) {
  ImgParam param;
  EXPECT_EQ(param.format, L"JPG");
  EXPECT_EQ(param.formatId, 32);
  EXPECT_EQ(param.dpiLabel, L"不调整");
  EXPECT_EQ(param.dpi, -1);
  EXPECT_EQ(param.width, -1);
  EXPECT_EQ(param.height, -1);
  EXPECT_EQ(param.resolution, 100);
  EXPECT_EQ(param.quality, 100);
  EXPECT_EQ(param.qualityOption, 0);
  EXPECT_TRUE(param.inputDir.IsEmpty());
  EXPECT_FALSE(param.outputDir.IsEmpty());
  EXPECT_EQ(param.outputMode, 2);
  EXPECT_TRUE(param.productSubfolder);
  // Integer division gives 0 when one hardware thread, or an unknown number (0), is reported;
  // EffectiveThreadCount turns a stored 0 into 1.
  EXPECT_EQ(param.threadCount, static_cast<int32_t>(std::thread::hardware_concurrency() / 2));
  EXPECT_TRUE(param.prepareAfterLoad);
}

TEST(ImgParam, DefaultOutputDirIsDesktopElseHomeNeverEmpty) {
  qpxtest::TempDir home;
  ScopedEnv homeEnv("HOME", home.Path());
  ScopedEnv configEnv("XDG_CONFIG_HOME", home.File("config"));  // no user-dirs.dirs there
  EXPECT_EQ(DefaultOutputDir(), home.WPath());  // no desktop folder exists

  std::filesystem::create_directories(home.File("Desktop"));
  EXPECT_EQ(DefaultOutputDir(), home.WFile("Desktop"));
  // The folder made two lines up is already seen, so the default is worked out when an ImgParam is
  // constructed and is not remembered from an earlier call.
  EXPECT_EQ(ImgParam().outputDir, home.WFile("Desktop"));
}

// The plain flag wins over the subfolder setting and returns the folder exactly as set, trailing
// slash included. When the product folder is added, an existing slash is reused: both /out and
// /out/ give /out/Qorvapix.
TEST(ImgParam, GetOutputDirAddsProductFolderOnce) {
  struct Case {
    const wchar_t* dir;
    bool subfolder;
    bool plain;
    const wchar_t* expected;
  } cases[] = {
      {L"/out", true, false, L"/out/Qorvapix"},  {L"/out/", true, false, L"/out/Qorvapix"},
      {L"/out", false, false, L"/out"},          {L"/out/", false, false, L"/out/"},
      {L"/out", true, true, L"/out"},            {L"/out/", true, true, L"/out/"},
      {L"/", true, false, L"/Qorvapix"},
  };
  for (const auto& c : cases) {
    ImgParam param;
    param.SetOutputDir(c.dir);
    param.productSubfolder = c.subfolder;
    EXPECT_EQ(param.GetOutputDir(c.plain), c.expected) << c.dir << c.subfolder << c.plain;
  }
}

TEST(ImgParam, CopyKeepsItsValuesWhenTheWorkingCopyChanges) {
  ImgParam working;
  working.format = L"PNG";
  working.formatId = 62;
  working.outputDir = L"/home/用户/out";
  working.threadCount = 3;
  ImgParam queued(working);
  // These are raw pointers, so addresses are compared, not text. The append below must therefore
  // give the working copy its own buffer first, or the queued path would change with it.
  EXPECT_EQ(queued.outputDir.c_str(), working.outputDir.c_str());  // shared buffer

  working.format = L"WEBP";
  working.outputDir += L"/more";
  working.threadCount = 8;
  EXPECT_EQ(queued.format, L"PNG");
  EXPECT_EQ(queued.formatId, 62);
  EXPECT_EQ(queued.outputDir, L"/home/用户/out");
  EXPECT_EQ(queued.threadCount, 3);

  ImgParam assigned;
  assigned = working;
  EXPECT_EQ(assigned.format, L"WEBP");
  EXPECT_EQ(assigned.threadCount, 8);
}

TEST(ImgParam, EffectiveValuesAreRangeChecked) {
  auto hw = static_cast<int32_t>(std::thread::hardware_concurrency());
  // Twice the hardware threads, but at least 1: with 8 threads the limit is 16, and with an
  // unknown count (0) it is 1, which is why the last case wants min(2, maxThreads).
  int32_t maxThreads = std::max(1, 2 * hw);
  // Quality is held to 1..100 and resolution to 1..200, so 500 becomes 100 and 201 becomes 200. A
  // dpi of 100 comes back as -1, while 72, 300 and 1000 pass unchanged.
  struct Case {
    int32_t quality, resolution, dpi, threads;
    int32_t wantQuality, wantResolution, wantDpi, wantThreads;
  } cases[] = {
      {100, 100, -1, 1, 100, 100, -1, 1},
      {0, 0, 100, 0, 1, 1, -1, 1},
      {500, 201, 300, -5, 100, 200, 300, 1},
      {-7, 50, 1000, 100000, 1, 50, 1000, maxThreads},
      {55, 200, 72, 2, 55, 200, 72, std::min(2, maxThreads)},
  };
  for (const auto& c : cases) {
    ImgParam param;
    param.quality = c.quality;
    param.resolution = c.resolution;
    param.dpi = c.dpi;
    param.threadCount = c.threads;
    EXPECT_EQ(param.EffectiveQuality(), c.wantQuality) << c.quality;
    EXPECT_EQ(param.EffectiveResolution(), c.wantResolution) << c.resolution;
    EXPECT_EQ(param.EffectiveDpi(), c.wantDpi) << c.dpi;
    EXPECT_EQ(param.EffectiveThreadCount(), c.wantThreads) << c.threads;
    EXPECT_EQ(param.quality, c.quality);  // the stored value is not changed
  }
}
