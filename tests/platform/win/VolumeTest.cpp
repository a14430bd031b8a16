/*
 * Tests drive listing, drive types and free space, with Linux mount points in the role of drives.
 * One fixture writes a mount table and a small sysfs tree and points the volume code at them, so
 * the results are fixed whatever machine runs the tests. The other tests use the real system and
 * check properties that hold on any host, or compare with statvfs.
 */
#include "win/error.h"
#include "win/volume.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qpxtest::Narrow;
using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

// Asks for the size first, then fetches the list: each root ends in a zero and an empty string
// ends the list. The extra element keeps a zero behind the data. A result of 0 gives an empty
// vector.
std::vector<std::wstring> DriveList() {
  DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  std::vector<wchar_t> buf(needed + 1);
  DWORD written = GetLogicalDriveStringsW(static_cast<DWORD>(buf.size()), buf.data());
  std::vector<std::wstring> roots;
  if (written == 0) return roots;
  for (const wchar_t* p = buf.data(); *p; p += wcslen(p) + 1) roots.emplace_back(p);
  return roots;
}

// A mount table and sysfs of our own: a USB stick partition, a network share, a RAM disk, a
// CD, a folder with a blank in its name, a bind-mounted file and the system's pseudo mounts.
class FakeMountTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"media/STICK/sub", "net", "ram", "cd", "space dir", "over", "disk"})
      fs::create_directories(m_dir.File(dir));
    m_dir.Write("afile", "x");
    const std::string t = m_dir.Path();
    // In each line the third field is the device number, the fifth the mount point, and the word
    // after the dash the file system type. Mount 44 covers a file, so it is no drive. "\040" is
    // the table's octal escape for a blank. Mount 48 has 46 as its parent and the same folder, so
    // it hides the ext4 one.
    std::string table =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
        "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
        "40 28 8:17 / " + t + "/media/STICK rw,nosuid shared:1 - vfat /dev/sdb1 rw\n"
        "41 28 0:50 / " + t + "/net rw - nfs4 srv:/export rw\n"
        "42 28 0:51 / " + t + "/ram rw - tmpfs tmpfs rw\n"
        "43 28 11:0 / " + t + "/cd ro - iso9660 /dev/sr0 ro\n"
        "44 28 254:0 /etc/hosts " + t + "/afile rw - ext4 /dev/vda rw\n"
        "45 28 8:1 / " + t + "/space\\040dir rw - ext4 /dev/sda1 rw\n"
        "46 28 8:2 / " + t + "/over rw - ext4 /dev/sda2 rw\n"
        "47 28 8:18 / " + t + "/disk rw - xfs /dev/sdb2 rw\n"
        "48 46 0:52 / " + t + "/over rw - tmpfs tmpfs rw\n"
        "49 28 0:60 / /mnt/docs rw - fuse.portal portal rw\n";
    m_mountInfo = m_dir.Write("mountinfo", table);

    // sdb is removable, sda is not; partitions reach their disk through /sys/dev/block links.
    m_dir.Write("sys/block/sdb/removable", "1\n");
    m_dir.Write("sys/block/sda/removable", "0\n");
    // The partition folders get no removable file of their own; the answer has to come from the
    // disk folder above them.
    fs::create_directories(m_dir.File("sys/block/sdb/sdb1"));
    fs::create_directories(m_dir.File("sys/block/sdb/sdb2"));
    fs::create_directories(m_dir.File("sys/block/sda/sda1"));
    fs::create_directories(m_dir.File("sys/block/sda/sda2"));
    fs::create_directories(m_dir.File("sys/dev/block"));
    // Seen from sys/dev/block, the target "../../block/sdb/sdb1" leads to sys/block/sdb/sdb1.
    // Relative links keep the tree independent of where the temporary folder lies.
    for (auto [dev, target] : {std::pair{"8:17", "sdb/sdb1"}, {"8:18", "sdb/sdb2"},
                               {"8:1", "sda/sda1"}, {"8:2", "sda/sda2"}})
      fs::create_directory_symlink(std::string("../../block/") + target,
                                   m_dir.File(std::string("sys/dev/block/") + dev));
    // Comes last, when the table and the tree it refers to are complete.
    WinVolumeSetSourcesForTesting(m_mountInfo.c_str(), m_dir.File("sys").c_str());
  }
  // Returns to the real sources, since the paths set above belong to this test's own folder.
  void TearDown() override { WinVolumeSetSourcesForTesting(nullptr, nullptr); }

  // Listed roots end in a slash, so the expected ones need it as well.
  std::wstring Root(const std::string& name) const { return Widen(m_dir.File(name) + "/"); }

  TempDir m_dir;
  std::string m_mountInfo;
};

// "over" is mounted twice but expected once, at the place of its first mount. The blank in "space
// dir" must come back decoded.
TEST_F(FakeMountTableTest, ListsRealFileSystemsInMountOrder) {
  std::vector<std::wstring> expected = {L"/",          Root("media/STICK"), Root("net"),
                                        Root("ram"),   Root("cd"),          Root("space dir"),
                                        Root("over"),  Root("disk")};
  EXPECT_EQ(DriveList(), expected);
}

// For "disk", 8:18 leads to sdb2 and on to sdb, whose flag is 1, so it is removable despite its
// xfs. "space dir" is 8:1 on sda with flag 0, hence fixed. A folder inside a mount, such as
// STICK/sub, takes the type of that mount.
TEST_F(FakeMountTableTest, DriveTypesFollowFileSystemAndDevice) {
  struct Case {
    std::wstring path;
    UINT type;
  } cases[] = {
      {Root("media/STICK"), DRIVE_REMOVABLE},
      {Widen(m_dir.File("media/STICK/sub")), DRIVE_REMOVABLE},
      {Root("disk"), DRIVE_REMOVABLE},
      {Root("net"), DRIVE_REMOTE},
      {Root("ram"), DRIVE_RAMDISK},
      {Root("cd"), DRIVE_CDROM},
      {Root("space dir"), DRIVE_FIXED},
      {Root("over"), DRIVE_RAMDISK},  // the tmpfs mounted over the ext4 one is what is seen
      {Widen(m_dir.File("missing")), DRIVE_NO_ROOT_DIR},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDriveTypeW(c.path.c_str()), c.type) << Narrow(c.path);
}

// The size asked for includes the list's final zero, while the length returned on success does
// not. One element too few must fail and report the full size again.
TEST_F(FakeMountTableTest, BufferTooSmallReportsTheSizeNeeded) {
  DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  ASSERT_GT(needed, 2u);
  std::vector<wchar_t> buf(needed, L'#');
  EXPECT_EQ(GetLogicalDriveStringsW(needed - 1, buf.data()), needed);
  EXPECT_EQ(buf[0], L'#');  // nothing written
  EXPECT_EQ(GetLogicalDriveStringsW(needed, buf.data()), needed - 1);
  EXPECT_EQ(buf[needed - 1], L'\0');
  // The last two elements are the terminator of the last root and the empty string that ends the
  // list.
  EXPECT_EQ(buf[needed - 2], L'\0');
}

// A table that cannot be read has to give 0 and an error, not a made-up root.
TEST_F(FakeMountTableTest, UnreadableMountTableGivesNoDrives) {
  WinVolumeSetSourcesForTesting(m_dir.File("no-such-table").c_str(), nullptr);
  wchar_t buf[64];
  EXPECT_EQ(GetLogicalDriveStringsW(64, buf), 0u);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(RealMountTableTest, RootIsADriveAndEveryDriveIsAFolder) {
  std::vector<std::wstring> drives = DriveList();
  ASSERT_FALSE(drives.empty());
  EXPECT_NE(std::find(drives.begin(), drives.end(), L"/"), drives.end());
  for (const std::wstring& d : drives) {
    EXPECT_EQ(d.back(), L'/');
    EXPECT_TRUE(fs::is_directory(Narrow(d))) << Narrow(d);
    UINT type = GetDriveTypeW(d.c_str());
    // The bounds leave out the unknown and no-root answers, so each listed drive must have a real
    // type.
    EXPECT_GE(type, static_cast<UINT>(DRIVE_REMOVABLE)) << Narrow(d);
    EXPECT_LE(type, static_cast<UINT>(DRIVE_RAMDISK)) << Narrow(d);
  }
  // The folder exists, but it lies on a pseudo file system and so belongs to no drive.
  EXPECT_EQ(GetDriveTypeW(L"/proc/self"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
}

TEST(RealMountTableTest, FreeSpaceAnswersForTheFileSystemOfAnyPath) {
  TempDir dir;
  ULARGE_INTEGER avail{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(dir.WPath().c_str(), &avail, &total, &free));
  struct statvfs st {};
  ASSERT_EQ(statvfs(dir.Path().c_str(), &st), 0);
  // The total can be compared exactly because it stays fixed. Free space may change between the
  // two calls, so the checks below test just the order: available to the user, free, total.
  EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(st.f_blocks) * st.f_frsize);
  EXPECT_LE(avail.QuadPart, free.QuadPart);
  EXPECT_LE(free.QuadPart, total.QuadPart);
  // Each output is optional, so a call with none of them still succeeds.
  EXPECT_TRUE(GetDiskFreeSpaceExW(dir.WPath().c_str(), nullptr, nullptr, nullptr));

  // The missing path must fail; answering for its nearest existing parent would be wrong.
  EXPECT_FALSE(GetDiskFreeSpaceExW(dir.WFile("missing/deeper").c_str(), &avail, &total, &free));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
