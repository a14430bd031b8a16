/*
 * Checks the paths built for the program's data, log and font files, and what writing a log does
 * on disk. The fixture redirects XDG_DATA_HOME to a temporary folder before each test and puts the
 * former value back afterwards, so the user's own data folder is not touched. Tests compare path
 * strings, then create files below that folder to see how the functions react to them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "shell/DataFolders.h"
#include "support/TempDir.h"

namespace {

using qpxtest::TempDir;

// The data folders follow $XDG_DATA_HOME; each test points it at a fresh folder.
class DataFoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    m_saved = old ? old : "";
    // An unset variable and an empty one both leave m_saved empty; this flag tells them apart, so
    // TearDown can unset the one and restore the other.
    m_hadValue = old != nullptr;
    setenv("XDG_DATA_HOME", m_dir.Path().c_str(), 1);
  }
  void TearDown() override {
    if (m_hadValue) setenv("XDG_DATA_HOME", m_saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }
  TempDir m_dir;
  std::string m_saved;
  bool m_hadValue = false;
};

TEST_F(DataFoldersTest, FoldersAreBelowTheUsersDataFolderWithOneSeparator) {
  const std::wstring root = m_dir.WPath();
  EXPECT_EQ(GetCommonAppDataFolder(), root);
  EXPECT_EQ(AppDataFolder(), root + L"/QorvapixCvt/");
  EXPECT_EQ(ModuleImageFolder(), root + L"/QorvapixCvt/module-image");
  EXPECT_EQ(ConfigImgIniPath(), root + L"/QorvapixCvt/module-image/config_img.ini");
  EXPECT_EQ(GetTempFolder(), root + L"/QorvapixCvt/temp/");
  EXPECT_EQ(GetLogFolder(), root + L"/QorvapixCvt/log/");
  EXPECT_EQ(InstallConfigIniPath(), root + L"/QorvapixCvt/config.ini");
  // Naming a folder creates nothing.
  EXPECT_FALSE(qpxtest::FileExists(m_dir.File("QorvapixCvt")));
}

TEST_F(DataFoldersTest, LogFileNamesHaveFourteenDigitsOfTheGivenUtcTime) {
  struct Case {
    // SYSTEMTIME holds the weekday between month and day, so {2026, 1, 5, 5, ...} is the 5th with
    // weekday 5. Neither the weekday nor the milliseconds enter the name.
    SYSTEMTIME time;
    const wchar_t* name;
  } cases[] = {
      {{2026, 1, 5, 5, 3, 9, 7, 0}, L"20260105030907.log"},
      {{1999, 12, 0, 31, 23, 59, 58, 999}, L"19991231235958.log"},
      {{2030, 10, 2, 10, 0, 0, 0, 0}, L"20301010000000.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogFileNameFor(c.time), GetLogFolder() + c.name) << c.name;
  const std::wstring now = GetLogFilePath();
  // Fourteen digits and the four characters of ".log" make 18.
  ASSERT_EQ(now.size(), GetLogFolder().size() + 18);
  for (size_t i = GetLogFolder().size(); i < now.size() - 4; ++i) EXPECT_TRUE(iswdigit(now[i]));
}

TEST_F(DataFoldersTest, LogWriterWritesTheBytesOnlyWhenTheLogFolderExists) {
  // The log folder does not exist yet; the call must neither write a file nor create the folder.
  WriteLogFile("nothing to see");
  EXPECT_FALSE(qpxtest::FileExists(m_dir.File("QorvapixCvt/log")));

  m_dir.Write("QorvapixCvt/log/.keep", "");
  // The explicit length keeps the zero byte and the text after it; without it the string would end
  // at "zero".
  const std::string text = std::string("line one\nzero\0byte", 18);
  WriteLogFile(text);
  EXPECT_EQ(qpxtest::ReadFileBytes(qpxtest::Narrow(GetLogFilePath())), text);
  struct stat info {};
  ASSERT_EQ(::stat(qpxtest::Narrow(GetLogFilePath()).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the log names the user's files";
}

TEST_F(DataFoldersTest, BoldUiFontIsFoundByExtensionOrderAndEscaped) {
  EXPECT_EQ(GetBoldUiFontPath(), L"");
  m_dir.Write("fonts/msyhbd.ttf", "font");
  std::wstring expected = m_dir.WPath() + L"/fonts/msyhbd.ttf";
  EXPECT_EQ(GetBoldUiFontPath(), expected);
  // The .ttf file is still there, so this shows that .ttc is preferred when both exist.
  m_dir.Write("fonts/msyhbd.ttc", "font");
  EXPECT_EQ(GetBoldUiFontPath(), m_dir.WPath() + L"/fonts/msyhbd.ttc");
}

TEST_F(DataFoldersTest, BoldUiFontPathEscapesBackslashesAndColons) {
  setenv("XDG_DATA_HOME", (m_dir.Path() + "/a:b\\c").c_str(), 1);
  // The folder on disk has the plain name a:b\c; the escapes belong to the returned string alone,
  // where ":" becomes "\:" and "\" is doubled.
  m_dir.Write("a:b\\c/fonts/msyhbd.otf", "font");
  EXPECT_EQ(GetBoldUiFontPath(), m_dir.WPath() + L"/a\\:b\\\\c/fonts/msyhbd.otf");
}

}  // namespace
