/*
 * Checks the folder getters of CSysSpecialFolder against a throwaway directory tree. The fixture
 * redirects HOME and the XDG variables before each test and puts the saved environment back
 * afterwards, so expected paths can be spelled out from the tree's root. One test covers getters
 * that share the trailing-slash form, the other those whose form or string type varies.
 */
#include "foundation/SystemFolders.h"

#include "support/TempDir.h"
#include "win/shellfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

using qpxtest::TempDir;

namespace {

// Every folder points into a temporary tree through HOME and the XDG variables.
class SpecialFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing all five first keeps a TMPDIR or XDG_DOWNLOAD_DIR of the calling environment out of
    // the results. A variable that was not set gets no entry in saved_.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR", "XDG_DOWNLOAD_DIR"}) {
      if (const char* value = std::getenv(name)) saved_[name] = value;
      unsetenv(name);
    }
    setenv("HOME", tree_.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", tree_.File("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", tree_.File("cfg").c_str(), 1);
    // The entry names a folder other than the default, so the music getters can return Musik only
    // if this file is read and $HOME in it is expanded.
    tree_.Write("cfg/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  }
  void TearDown() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR", "XDG_DOWNLOAD_DIR"}) {
      auto it = saved_.find(name);
      // No entry means the variable was unset before the test, which is not the same as being set
      // to an empty string.
      if (it == saved_.end()) {
        unsetenv(name);
      } else {
        setenv(name, it->second.c_str(), 1);
      }
    }
  }
  TempDir tree_;
  std::map<std::string, std::string> saved_;
};

}  // namespace

TEST_F(SpecialFolders, CsidlGettersEndWithASlash) {
  std::wstring root = tree_.WPath();
  struct Case {
    std::wstring got;
    std::wstring expected;
  } cases[] = {
      {CSysSpecialFolder::GetFolderPath(CSIDL_COMMON_APPDATA), root + L"/data/"},
      {CSysSpecialFolder::GetCommonAppDataFolder(), root + L"/data/"},
      {CSysSpecialFolder::GetAppDataFolder(), root + L"/data/"},
      {CSysSpecialFolder::GetMusicFolder(), root + L"/Musik/"},
      {CSysSpecialFolder::GetDesktopFolder(), root + L"/Desktop/"},
      {CSysSpecialFolder::GetDocumentsFolder(), root + L"/Documents/"},
      {CSysSpecialFolder::GetProfileFolder(), root + L"/"},
      {CSysSpecialFolder::GetFontsFolder(), root + L"/data/fonts/"},
      // No Linux counterpart: empty, with no separator added.
      {CSysSpecialFolder::GetWindowsFolder(), L""},
      {CSysSpecialFolder::GetProgramFilesFolder(), L""},
      {CSysSpecialFolder::GetRecentFolder(), L""},
      {CSysSpecialFolder::GetFolderPath(0x77), L""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST_F(SpecialFolders, OtherGettersKeepTheirOwnForms) {
  std::wstring root = tree_.WPath();
  EXPECT_EQ(CSysSpecialFolder::GetDownloadsFolder(), root + L"/Downloads");
  EXPECT_EQ(CSysSpecialFolder::GetLocalAppDataFolder(), root + L"/data/");
  EXPECT_EQ(CSysSpecialFolder::GetCommonMusicFolder(), SOUI::SStringW((root + L"/Musik").c_str()));

  setenv("TMPDIR", tree_.Path().c_str(), 1);
  EXPECT_EQ(CSysSpecialFolder::GetTempFolder(), root + L"/");
  // Nothing creates this path, and a TMPDIR without a directory behind it yields an empty string.
  setenv("TMPDIR", tree_.File("missing").c_str(), 1);
  EXPECT_EQ(CSysSpecialFolder::GetTempFolder(), L"");
}
