/*
 * Checks how the shell's folder calls turn CSIDL numbers and known-folder ids into XDG directories
 * on Linux. The fixture replaces the process environment with a temporary home and its own
 * user-dirs.dirs, the tests query the calls against it, and TearDown puts the old values back.
 * Expected paths are built from the same temporary folder, so the result does not depend on the
 * account that runs the tests. As the environment is shared by the whole process, the fixture must
 * be in place before a lookup.
 */
#include "support/TempDir.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>

using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

// Points HOME and the XDG variables at a temporary tree for one test.
class XdgTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // A variable that was unset gets no entry in saved_, which lets TearDown tell unset from
    // empty. The value is copied because a later setenv may invalidate the pointer from getenv.
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      if (value) saved_[name] = value;
      unsetenv(name);
    }
    // These follow the loop because it clears both. XDG_DATA_HOME stays unset so that the
    // $HOME/.local/share default is exercised.
    setenv("HOME", home_.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home_.File("cfg").c_str(), 1);
    // The entries cover $HOME, an absolute path, escaped quotes and a trailing slash. Documents
    // and videos are left out on purpose, so their lookups must fall back to $HOME/Documents and
    // $HOME/Videos.
    home_.Write("cfg/user-dirs.dirs",
                "# written by xdg-user-dirs-update\n"
                "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                "XDG_MUSIC_DIR=\"/srv/music\"\n"
                "XDG_PICTURES_DIR=\"$HOME/Bilder mit \\\"Zitat\\\"\"\n"
                "XDG_DOWNLOAD_DIR=\"$HOME/Ladeplatz/\"\n");
  }
  void TearDown() override {
    for (const char* name : kVariables) {
      auto it = saved_.find(name);
      if (it == saved_.end()) {
        unsetenv(name);
      } else {
        setenv(name, it->second.c_str(), 1);
      }
    }
  }

  // Turns failure into "<fail>", so one string comparison covers both outcomes. The buffer starts
  // as "unchanged", which would show up if the call reported success without writing a path.
  std::wstring Folder(int csidl, BOOL create = FALSE) {
    wchar_t path[MAX_PATH] = L"unchanged";
    if (!SHGetSpecialFolderPathW(nullptr, path, csidl, create)) return L"<fail>";
    return path;
  }

  // A variable that SetUp or a test changes must be listed here, or its value leaks into later
  // tests. XDG_VIDEOS_DIR is listed to clear an inherited value that could displace the default.
  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                               "XDG_DESKTOP_DIR", "XDG_VIDEOS_DIR"};
  TempDir home_;
  std::map<std::string, std::string> saved_;
};

}  // namespace

// The COMMON ids give the same paths as the per-user ones. Ids with no Linux counterpart here,
// such as CSIDL_WINDOWS, and the unknown 0x77 must fail.
TEST_F(XdgTree, FoldersComeFromTheUserDirsFileAndItsDefaults) {
  std::wstring h = home_.WPath();
  struct Case {
    int csidl;
    std::wstring path;
  } cases[] = {
      {CSIDL_DESKTOP, h + L"/Schreibtisch"},
      {CSIDL_DESKTOPDIRECTORY, h + L"/Schreibtisch"},
      {CSIDL_COMMON_DESKTOPDIRECTORY, h + L"/Schreibtisch"},
      {CSIDL_MYMUSIC, L"/srv/music"},
      {CSIDL_COMMON_MUSIC, L"/srv/music"},
      {CSIDL_MYPICTURES, h + L"/Bilder mit \"Zitat\""},
      {CSIDL_PERSONAL, h + L"/Documents"},
      {CSIDL_MYVIDEO, h + L"/Videos"},
      {CSIDL_COMMON_VIDEO, h + L"/Videos"},
      {CSIDL_PROFILE, h},
      {CSIDL_APPDATA, h + L"/.local/share"},
      {CSIDL_LOCAL_APPDATA, h + L"/.local/share"},
      {CSIDL_COMMON_APPDATA, h + L"/.local/share"},
      {CSIDL_FONTS, h + L"/.local/share/fonts"},
      {CSIDL_STARTUP, h + L"/cfg/autostart"},
      {CSIDL_WINDOWS, L"<fail>"},
      {CSIDL_SYSTEM, L"<fail>"},
      {CSIDL_PROGRAM_FILES, L"<fail>"},
      {CSIDL_RECENT, L"<fail>"},
      {CSIDL_FAVORITES, L"<fail>"},
      {0x77, L"<fail>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csidl);
    EXPECT_EQ(Folder(c.csidl), c.path);
  }
  // Nothing is created unless asked.
  struct stat st;
  EXPECT_NE(stat(home_.File("Documents").c_str(), &st), 0);
}

TEST_F(XdgTree, EnvironmentWinsAndRelativeBaseFoldersAreIgnored) {
  // No shell expands this value, so the lookup itself has to replace $HOME. The file still says
  // Schreibtisch, hence FromEnv proves that the environment comes first.
  setenv("XDG_DESKTOP_DIR", "$HOME/FromEnv", 1);
  setenv("XDG_DATA_HOME", (home_.Path() + "/data").c_str(), 1);
  EXPECT_EQ(Folder(CSIDL_DESKTOP), home_.WPath() + L"/FromEnv");
  EXPECT_EQ(Folder(CSIDL_COMMON_APPDATA), home_.WPath() + L"/data");
  // The change takes effect on the next call, so lookups must not cache the earlier /data answer.
  setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(Folder(CSIDL_COMMON_APPDATA), home_.WPath() + L"/.local/share");
}

TEST_F(XdgTree, CreateFlagMakesTheFolder) {
  EXPECT_EQ(Folder(CSIDL_PERSONAL, TRUE), home_.WPath() + L"/Documents");
  struct stat st;
  EXPECT_EQ(stat(home_.File("Documents").c_str(), &st), 0);
  wchar_t path[MAX_PATH];
  // SHGetFolderPathW has no create parameter; the request travels as a flag combined with the
  // folder id.
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_MYVIDEO | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_EQ(stat(home_.File("Videos").c_str(), &st), 0);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, path), E_INVALIDARG);
  // The buffer held the Videos path from the call before, so an empty string proves that failure
  // clears it.
  EXPECT_EQ(std::wstring(path), L"");
}

// The caller owns each returned list and must free it. Both CoTaskMemFree and ILFree are used, so
// both must suit the allocation.
TEST_F(XdgTree, ItemListsCarryThePath) {
  PIDLIST_ABSOLUTE list = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_COMMON_VIDEO, &list), S_OK);
  wchar_t path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(std::wstring(path), home_.WPath() + L"/Videos");
  CoTaskMemFree(list);
  ASSERT_EQ(SHGetFolderLocation(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, &list), S_OK);
  ASSERT_TRUE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(std::wstring(path), home_.WPath() + L"/.local/share");
  ILFree(list);
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_WINDOWS, &list), E_INVALIDARG);
  // The variable still held the address of the freed list; null shows that a failed call resets
  // it.
  EXPECT_EQ(list, nullptr);
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
}

TEST_F(XdgTree, KnownFolderDownloadsKeepsNoTrailingSeparator) {
  PWSTR path = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &path), S_OK);
  // The configured value is "$HOME/Ladeplatz/", so the final slash has to be dropped.
  EXPECT_EQ(std::wstring(path), home_.WPath() + L"/Ladeplatz");
  CoTaskMemFree(path);
  // An id that matches no known folder. The check for null below matters because path still holds
  // the address just freed.
  GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(SHGetKnownFolderPath(unknown, 0, nullptr, &path), E_INVALIDARG);
  EXPECT_EQ(path, nullptr);
}
