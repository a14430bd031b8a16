/*
 * Checks how CIConfigFile stores an ImgParam in an ini file and reads it back, working on real
 * files in a temporary folder. Saving is compared byte for byte with UTF-16 text built here,
 * loading is fed hand-written files with one key each, and the round trips use a second object so
 * that values can come only from disk. The remaining tests cover a missing file, an object without
 * a path, and the fallback text of a single read.
 */
#include "conversion/CIConfigFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using qpxtest::ReadFileBytes;
using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

// Builds the expected file bytes: the FF FE mark, then each UTF-16 unit with its low byte first.
// Characters from 0x10000 up become a surrogate pair. For U+1F600 the offset is 0xF600, whose
// upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00, so the bytes are 3D D8
// 00 DE.
std::string Utf16Le(const std::wstring& text) {
  std::string out = "\xFF\xFE";
  for (wchar_t ch : text) {
    auto cp = static_cast<uint32_t>(ch);
    auto put = [&out](uint32_t unit) {
      out += static_cast<char>(unit & 0xFF);
      out += static_cast<char>(unit >> 8);
    };
    if (cp < 0x10000) {
      put(cp);
    } else {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// formatId is compared although the file has no key for it; a load derives it from the format
// name.
void ExpectSameStored(const ImgParam& a, const ImgParam& b) {
  EXPECT_EQ(a.outputMode, b.outputMode);
  EXPECT_EQ(a.outputDir, b.outputDir);
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(a.formatId, b.formatId);
  EXPECT_EQ(a.dpi, b.dpi);
  EXPECT_EQ(a.resolution, b.resolution);
  EXPECT_EQ(a.quality, b.quality);
  EXPECT_EQ(a.inputDir, b.inputDir);
  EXPECT_EQ(a.threadCount, b.threadCount);
  EXPECT_EQ(a.productSubfolder, b.productSubfolder);
}

}  // namespace

TEST(CIConfigFile, MissingFileGetsMarkAndKeepsDefaults) {
  TempDir dir;
  CIConfigFile config(dir.WFile("config_img.ini").c_str());
  // The constructor alone creates the file, holding nothing but the mark, before any load or save.
  EXPECT_EQ(ReadFileBytes(dir.File("config_img.ini")), "\xFF\xFE");
  config.LoadParam();
  ExpectSameStored(config.GetParam(), ImgParam());
  EXPECT_EQ(std::wstring(config.GetSection()), L"IMGPARAM");
}

TEST(CIConfigFile, SaveWritesExactUtf16LeFile) {
  TempDir dir;
  CIConfigFile config(dir.WFile("config_img.ini").c_str());
  ImgParam param;
  param.outputDir = L"/home/用户/图片";
  param.inputDir = L"";
  param.threadCount = 4;
  config.SetParam(param);
  EXPECT_TRUE(config.SaveParam());
  // Fixes the key order, the CRLF line ends and the full set of keys: fields the test never set
  // are written with their defaults, and an empty inputDir still gets its line.
  EXPECT_EQ(ReadFileBytes(dir.File("config_img.ini")),
            Utf16Le(L"[IMGPARAM]\r\nouttype=2\r\ndir=/home/用户/图片\r\nformat=JPG\r\ndpi=-1\r\n"
                    L"resolution=100\r\nquality=100\r\ninputdir=\r\nthread=4\r\ncreatedir=1\r\n"));
}

TEST(CIConfigFile, LoadTakesValuesAsReadAndChecksTheFormat) {
  ImgParam defaults;
  // Each case supplies a single key, so the other fields must show defaults. Format names match
  // without regard to case or outer blanks, and an unknown one falls back to JPG with id 32.
  // Numbers are not range-checked: 500 stays 500, and "abc" reads as 0. An empty dir counts as
  // absent.
  struct Case {
    const char* lines;
    const wchar_t* format;
    int32_t formatId;
    int32_t quality;
    int32_t threads;
    const wchar_t* dir;  // nullptr: the default
  } cases[] = {
      {"format=jpg", L"JPG", 32, 100, defaults.threadCount, nullptr},
      {"format=PNG", L"PNG", 62, 100, defaults.threadCount, nullptr},
      {"format=PNG24", L"PNG24", 64, 100, defaults.threadCount, nullptr},
      {"format=HEIC", L"JPG", 32, 100, defaults.threadCount, nullptr},
      {"format= PDF ", L"PDF", 54, 100, defaults.threadCount, nullptr},
      {"quality=0", L"JPG", 32, 0, defaults.threadCount, nullptr},
      {"quality=500", L"JPG", 32, 500, defaults.threadCount, nullptr},
      {"quality=abc", L"JPG", 32, 0, defaults.threadCount, nullptr},
      {"thread=0", L"JPG", 32, 100, 0, nullptr},
      {"dir=", L"JPG", 32, 100, defaults.threadCount, nullptr},
      {"dir=/data/out", L"JPG", 32, 100, defaults.threadCount, L"/data/out"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The section is in lower case here while a save writes IMGPARAM, so the lookup must ignore
    // case.
    dir.Write("c.ini", std::string("[imgparam]\r\n") + c.lines + "\r\n");
    CIConfigFile config(dir.WFile("c.ini").c_str());
    config.LoadParam();
    ImgParam param = config.GetParam();
    EXPECT_EQ(param.format, c.format) << c.lines;
    EXPECT_EQ(param.formatId, c.formatId) << c.lines;
    EXPECT_EQ(param.quality, c.quality) << c.lines;
    EXPECT_EQ(param.threadCount, c.threads) << c.lines;
    EXPECT_EQ(param.outputDir, c.dir ? SOUI::SStringW(c.dir) : defaults.outputDir) << c.lines;
    EXPECT_EQ(param.outputMode, 2) << c.lines;
  }
}

TEST(CIConfigFile, SaveThenLoadRoundTripsInAFreshObject) {
  TempDir dir;
  ImgParam param;
  param.outputMode = 1;
  // The 400 extra characters check that a long value is not cut short when read.
  param.outputDir = (L"/media/外部/" + std::wstring(400, L'd')).c_str();
  param.format = L"WEBP";
  param.dpi = 300;
  param.resolution = 50;
  param.quality = 80;
  param.inputDir = L"/home/u/Pictures \U0001F600";
  param.threadCount = 6;
  param.productSubfolder = false;
  {
    // This object is gone before the load, so the second one has only the file to take values
    // from.
    CIConfigFile config(dir.WFile("c.ini").c_str());
    config.SetParam(param);
    EXPECT_TRUE(config.SaveParam());
    config.SetParam(param);  // saving twice replaces in place
    EXPECT_TRUE(config.SaveParam());
  }
  CIConfigFile again(dir.WFile("c.ini").c_str());
  again.LoadParam();
  // The saved param never had its id set to match WEBP; the load works out 86 from the name, so
  // the expected value is set only now.
  param.formatId = 86;
  ExpectSameStored(again.GetParam(), param);
}

TEST(CIConfigFile, FoldersWithEdgeBlanksOrQuotesSurviveARestart) {
  // A read trims blanks and one pair of matching quotes; these names are real Linux folders.
  const wchar_t* folders[] = {
      L"/data/trailing blank ", L" /data/leading", L"/data/tab\t", L"'/data/single'",
      L"\"/data/double\"", L"\"/data/open", L"/data/close'", L"\"",
  };
  for (const wchar_t* folder : folders) {
    TempDir dir;
    ImgParam param;
    param.outputDir = folder;
    param.inputDir = folder;
    {
      CIConfigFile config(dir.WFile("c.ini").c_str());
      config.SetParam(param);
      ASSERT_TRUE(config.SaveParam());
    }
    CIConfigFile again(dir.WFile("c.ini").c_str());
    again.LoadParam();
    EXPECT_EQ(again.GetParam().outputDir.ToStdString(), folder);
    EXPECT_EQ(again.GetParam().inputDir.ToStdString(), folder);
  }
}

TEST(CIConfigFile, SaveWithoutPathWritesNothing) {
  CIConfigFile config;
  EXPECT_FALSE(config.SaveParam());
  // GetFile has to give an empty string, not null, since a std::wstring cannot be built from null.
  EXPECT_EQ(std::wstring(config.GetFile()), L"");
}

TEST(CIConfigFile, ReadTextFallsBackToTheGivenText) {
  TempDir dir;
  dir.Write("c.ini", "[IMGPARAM]\r\nname=值\r\n");
  CIConfigFile config(dir.WFile("c.ini").c_str());
  // ReadText takes only a key, so the section it looks in must be selected first.
  config.SelectParamSection();
  EXPECT_EQ(config.ReadText(L"name", L"d"), L"值");
  EXPECT_EQ(config.ReadText(L"none", L"d"), L"d");
}
