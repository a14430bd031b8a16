/*
 * Checks the drive list, the free space answers and the writable folder test against a made-up
 * mount table. The fixture makes three folders, writes a mountinfo file that mounts a drive on
 * each, and hands that file to the volume layer through a process-wide override, which TearDown
 * takes back. Tests then compare results with the roots of those folders. The three folders really
 * lie under one temporary folder, so they tie in free space, and the tie-break expectations build
 * on that. RealDrivesTest has no fixture and asks about the machine's own mounts.
 */
#include "foundation/DriveUtil.h"

#include "win/error.h"
#include "win/volume.h"

#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  return names;
}

// Drives of our own: two fixed disks and a CD, all folders of a temporary folder.
class DriveUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"a", "b", "cd"}) fs::create_directories(m_dir.File(d));
    std::string t = m_dir.Path();
    // Two ext4 lines must come out as fixed drives and the iso9660 line as a CD. The proc line is
    // there to be dropped: the table test expects a, b and cd and nothing else.
    m_mountInfo = m_dir.Write("mountinfo",
                              "30 1 8:1 / " + t + "/a rw - ext4 /dev/sda1 rw\n"
                              "31 1 0:40 / /proc rw - proc proc rw\n"
                              "32 1 8:2 / " + t + "/b rw - ext4 /dev/sda2 rw\n"
                              "33 1 11:0 / " + t + "/cd ro - iso9660 /dev/sr0 ro\n");
    // The sysfs path names a folder that is not created, so details of the host's real sda or sr0
    // cannot leak into the types.
    WinVolumeSetSourcesForTesting(m_mountInfo.c_str(), m_dir.File("no-sysfs").c_str());
  }
  // The override outlives the fixture object. Left in place, it would point later tests at a
  // mountinfo file whose temporary folder is gone.
  void TearDown() override { WinVolumeSetSourcesForTesting(nullptr, nullptr); }

  // Roots are compared as whole strings and carry a trailing slash, which the mount points in the
  // mountinfo text lack.
  std::wstring Root(const char* name) const { return Widen(m_dir.File(name) + "/"); }

  TempDir m_dir;
  std::string m_mountInfo;
};

TEST_F(DriveUtilTest, TableListsEachRootUnderItsTypeAndUnderAll) {
  // The table is filled by its constructor; no separate load call is needed before asking.
  DriveRootTable table;
  using List = std::vector<std::wstring>;
  EXPECT_EQ(GetRootsOfType(table, DRIVE_FIXED), (List{Root("a"), Root("b")}));
  EXPECT_EQ(GetRootsOfType(table, DRIVE_CDROM), (List{Root("cd")}));
  // -1 stands for every type. The order is that of the mount table, so a comes before b and cd.
  EXPECT_EQ(GetRootsOfType(table, -1), (List{Root("a"), Root("b"), Root("cd")}));
  EXPECT_TRUE(GetRootsOfType(table, DRIVE_REMOTE).empty());
  EXPECT_EQ(table.count(DRIVE_REMOTE), 1u);  // asking created the empty list
}

TEST_F(DriveUtilTest, FailingDriveListLeavesTheTableAsItWas) {
  DriveRootTable table;
  // The table already holds three roots when the source is switched to a missing file. The refill
  // then fails and must not clear what is there.
  WinVolumeSetSourcesForTesting(m_dir.File("gone").c_str(), nullptr);
  GetDriveRootsByType(table);
  EXPECT_EQ(GetRootsOfType(table, -1).size(), 3u);
}

TEST_F(DriveUtilTest, MostFreeRootPrefersMoreSpaceAndTheLaterOfEquals) {
  // /proc has no space at all, so it never ties with a real folder.
  fs::create_directory_symlink("/proc", m_dir.File("p1"));
  // Both links lead to /proc, so their free space is equal at zero, while their different names
  // show which of the two won.
  fs::create_directory_symlink("/proc", m_dir.File("p2"));
  DriveRootTable table;
  // The constructor's roots go first, so that nothing but the roots set below competes.
  table.clear();
  table[DRIVE_FIXED] = {Root("a"), L"/proc/"};
  table[DRIVE_RAMDISK] = {Root("p1"), Root("p2")};
  // Root a stands first in its list and still wins, so the result comes from its space and not
  // from its place. In the next list both have zero, and the later one, p2, is taken.
  EXPECT_EQ(GetMostFreeRootOfType(table, DRIVE_FIXED), Root("a"));
  EXPECT_EQ(GetMostFreeRootOfType(table, DRIVE_RAMDISK), Root("p2"));
  EXPECT_EQ(GetMostFreeRootOfType(table, DRIVE_REMOVABLE), L"");

  EXPECT_TRUE(HasMostFreeSpaceOfType(table, Widen(m_dir.Path()), DRIVE_RAMDISK));
  EXPECT_FALSE(HasMostFreeSpaceOfType(table, L"/proc", DRIVE_FIXED));
  EXPECT_TRUE(HasMostFreeSpaceOfType(table, L"/proc", DRIVE_REMOTE));  // no roots of that type
}

TEST_F(DriveUtilTest, FreeBytesAnswerForTheFileSystemThatWouldHoldThePath) {
  EXPECT_GT(GetDiskFreeBytes(Widen(m_dir.File("a"))), 0u);
  // None of the three levels exists, so the number has to come from the nearest parent that does.
  EXPECT_GT(GetDiskFreeBytes(Widen(m_dir.File("not/yet/made"))), 0u);
  struct Case {
    const wchar_t* path;
  } zero[] = {{L""}, {L"relative/path"}, {L"C:\\x"}, {L"/proc"}};
  // An empty path, a relative one and one with a drive letter are not absolute paths here and give
  // 0, the same answer as a volume without space.
  for (const Case& c : zero) EXPECT_EQ(GetDiskFreeBytes(c.path), 0u) << qpxtest::Narrow(c.path);
}

TEST_F(DriveUtilTest, DiskSpaceReportsIllegalPaths) {
  // The start values differ from the expected ones, which shows that a failing call overwrites
  // both numbers and the old error text.
  uint64_t available = 1, total = 1;
  std::wstring error = L"old";
  EXPECT_FALSE(GetDiskSpace(L"X", available, total, error));
  EXPECT_EQ(error, L"Err:GetDiskSpace,路径非法,X");
  EXPECT_EQ(available, 0u);
  EXPECT_EQ(total, 0u);

  // A missing file is no error, since its volume can still be asked. Success also clears the error
  // left by the call before.
  ASSERT_TRUE(GetDiskSpace(Widen(m_dir.File("missing/file.txt")), available, total, error));
  EXPECT_EQ(error, L"");
  EXPECT_GT(total, 0u);
  EXPECT_LE(available, total);

  float ratio = -1;
  ASSERT_TRUE(GetDiskFreeRatio(Widen(m_dir.Path()), ratio, error));
  EXPECT_GT(ratio, 0.0f);
  EXPECT_LE(ratio, 1.0f);
  // The total is 0 here, so a plain division would not give a usable ratio. The call succeeds with
  // 0 instead.
  ASSERT_TRUE(GetDiskFreeRatio(L"/proc", ratio, error));  // a volume of no size
  EXPECT_EQ(ratio, 0.0f);
  EXPECT_FALSE(GetDiskFreeRatio(L"X", ratio, error));
  EXPECT_EQ(ratio, 0.0f);

  EXPECT_TRUE(HasDiskSpace(Widen(m_dir.Path()), 1));
  EXPECT_FALSE(HasDiskSpace(Widen(m_dir.Path()), UINT64_MAX));
  // Zero bytes would fit anywhere, but an illegal path still gives false.
  EXPECT_FALSE(HasDiskSpace(L"X", 0));
}

TEST_F(DriveUtilTest, PickedDriveSkipsTheExcludedTypeAndKeepsTheFirstOfEquals) {
  // The drives tie, so the first one that is not excluded stays: a without the CD, cd without the
  // fixed disks.
  EXPECT_EQ(PickDriveWithMostSpace(false, DRIVE_CDROM), Root("a"));
  EXPECT_EQ(PickDriveWithMostSpace(false, DRIVE_FIXED), Root("cd"));
  EXPECT_EQ(PickDriveWithMostSpace(true, DRIVE_CDROM), Root("a"));
  for (const char* d : {"a", "b", "cd"})
    EXPECT_TRUE(Entries(m_dir.File(d)).empty()) << d << " kept a probe file";
}

TEST_F(DriveUtilTest, PickedDriveMustTakeAProbeWhenAsked) {
  qpxtest::RunUnprivileged([this] {  // permissions do not bind root
    // Folder a now refuses new files. With the probe the choice moves on to b; without it a still
    // wins, because free space does not depend on permissions.
    ASSERT_EQ(chmod(m_dir.File("a").c_str(), 0555), 0);
    EXPECT_EQ(PickDriveWithMostSpace(true, DRIVE_CDROM), Root("b"));
    EXPECT_EQ(PickDriveWithMostSpace(false, DRIVE_CDROM), Root("a"));
    chmod(m_dir.File("a").c_str(), 0755);
  }, m_dir.Path());
}

TEST_F(DriveUtilTest, WritableFolderTestLeavesTheFolderAsItWas) {
  m_dir.Write("a/keep.txt", "mine");
  EXPECT_TRUE(IsFolderWritable(Widen(m_dir.File("a"))));
  EXPECT_TRUE(IsFolderWritable(Widen(m_dir.File("a") + "/")));
  // The test of the folder needs a file of its own, which must be gone afterwards and must not
  // touch keep.txt.
  EXPECT_EQ(Entries(m_dir.File("a")), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(qpxtest::ReadFileBytes(m_dir.File("a/keep.txt")), "mine");

  EXPECT_FALSE(IsFolderWritable(L""));
  EXPECT_FALSE(IsFolderWritable(Widen(m_dir.File("missing"))));
  // A plain file is not a folder, even though it can be written.
  EXPECT_FALSE(IsFolderWritable(Widen(m_dir.File("a/keep.txt"))));
}

TEST_F(DriveUtilTest, ReadOnlyFolderIsNotWritable) {
  EXPECT_FALSE(IsFolderWritable(L"/sys/"));  // refuses new files even to root
  qpxtest::RunUnprivileged([this] {
    ASSERT_EQ(chmod(m_dir.File("b").c_str(), 0555), 0);
    EXPECT_FALSE(IsFolderWritable(Widen(m_dir.File("b"))));
    chmod(m_dir.File("b").c_str(), 0755);
    // Looked at after write permission is back, so a probe file left behind by the refused attempt
    // would show.
    EXPECT_TRUE(Entries(m_dir.File("b")).empty());
  }, m_dir.Path());
}

TEST_F(DriveUtilTest, DrivesAsUserAreTheDriveList) {
  wchar_t buffer[MAX_PATH];
  ASSERT_EQ(GetLogicalDrivesAsUser(buffer), static_cast<DWORD>(ERROR_SUCCESS));
  // Reading the buffer as a C string stops at the first terminator, so this compares the first
  // root.
  EXPECT_EQ(std::wstring(buffer), Root("a"));
  // Four characters cannot hold a root. The x filling proves that the terminator checked below was
  // written by the call.
  wchar_t small[4] = {L'x', L'x', L'x', L'x'};
  EXPECT_EQ(GetLogicalDrivesAsUserN(4, small), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small[0], L'\0');
}

TEST(RealDrivesTest, FixedDrivesOfTheMachineHaveFreeSpace) {
  DriveRootTable table;
  // Guards the loop below, which would pass without checking anything if the drive list could not
  // be read.
  ASSERT_FALSE(GetRootsOfType(table, -1).empty());
  for (const std::wstring& root : GetRootsOfType(table, DRIVE_FIXED)) {
    uint64_t available = 0, total = 0;
    std::wstring error;
    EXPECT_TRUE(GetDiskSpace(root, available, total, error)) << qpxtest::Narrow(error);
  }
}

}  // namespace
