/*
 * Presents Linux mounts as Windows drives, with their type and free space. The mount table is read
 * anew for each query and parsed into entries. Listing drives filters and merges those entries,
 * while finding a drive type searches the unfiltered table for the mount that holds a path. Block
 * device flags come from sysfs. Both source locations can be replaced at run time, guarded by a
 * lock.
 */
#include "win/volume.h"

#include "machine_info.h"
#include "win/error.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct MountEntry {
  std::string mountPoint;
  std::string fsType;
  unsigned major = 0;
  unsigned minor = 0;
};

struct Sources {
  std::mutex lock;  // guards the overrides
  std::optional<std::string> mountInfoPath;
  std::optional<std::string> sysfsRoot;
};

Sources& TheSources() {
  static Sources sources;
  return sources;
}

// Returns a copy, so the lock need not be held while the file is read.
std::string MountInfoPath() {
  Sources& s = TheSources();
  std::lock_guard guard(s.lock);
  return s.mountInfoPath.value_or("/proc/self/mountinfo");
}

std::string SysfsRoot() {
  Sources& s = TheSources();
  std::lock_guard guard(s.lock);
  return s.sysfsRoot.value_or("/sys");
}

// mountinfo writes blanks, tabs, line feeds and backslashes in paths as \ooo.
std::string DecodeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Needs three more characters. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank; a backslash
    // without three octal digits is copied as it is.
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool octal = true;
      for (size_t k = 1; k <= 3; ++k) octal = octal && field[i + k] >= '0' && field[i + k] <= '7';
      if (octal) {
        out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                 (field[i + 3] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// One mountinfo line: id parent major:minor root mount-point options [optional...] - type
// source super-options.
bool ParseMountLine(const std::string& line, MountEntry& entry) {
  std::istringstream in(line);
  std::string id, parent, device, root, mountPoint, options, field;
  if (!(in >> id >> parent >> device >> root >> mountPoint >> options)) return false;
  // The number of optional fields varies, so the lone "-" is the one reliable mark before the
  // type. "25 1 8:2 / /data rw shared:1 - ext4 /dev/sda2 rw" yields /data, ext4, 8 and 2.
  while (in >> field && field != "-") {
  }
  if (field != "-" || !(in >> entry.fsType)) return false;
  if (std::sscanf(device.c_str(), "%u:%u", &entry.major, &entry.minor) != 2) return false;
  entry.mountPoint = DecodeMountField(mountPoint);
  return !entry.mountPoint.empty() && entry.mountPoint[0] == '/';
}

bool ReadMountTable(std::vector<MountEntry>& entries) {
  std::ifstream in(MountInfoPath());
  if (!in) {
    SetLastError(ERROR_NOT_READY);
    return false;
  }
  std::string line;
  // Reused for each line; a successful parse sets all four members, so nothing carries over from
  // the line before.
  MountEntry entry;
  while (std::getline(in, line)) {
    // Lines that do not parse are skipped without failing the whole read.
    if (ParseMountLine(line, entry)) entries.push_back(entry);
  }
  return true;
}

bool IsBelow(const std::string& path, const std::string& folder) {
  // The root needs its own case: it already ends in the slash that the general test looks for
  // after the folder name.
  if (folder == "/") return path[0] == '/';
  // Compares whole path components: "/data" and "/data/x" are below "/data", "/database" is not.
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// Types that are no drives to the user; they are left out of the list and give DRIVE_NO_ROOT_DIR
// when asked for.
bool IsPseudoFileSystem(const std::string& type) {
  static const std::set<std::string> kPseudo = {
      "proc",     "sysfs",      "devtmpfs",  "devpts",         "cgroup",     "cgroup2",
      "securityfs", "debugfs",  "tracefs",   "configfs",       "fusectl",    "mqueue",
      "hugetlbfs", "pstore",    "bpf",       "binfmt_misc",    "autofs",     "efivarfs",
      "nsfs",     "rpc_pipefs", "selinuxfs", "smackfs",        "squashfs",   "fuse.gvfsd-fuse",
      "fuse.portal", "devfs",   "usbfs",     "nfsd"};
  return kPseudo.count(type) != 0;
}

// Decides two things: the drive type, and whether ListDrives may probe the mount point.
bool IsRemoteFileSystem(const std::string& type) {
  static const std::set<std::string> kRemote = {
      "nfs",  "nfs4",      "cifs",   "smb3",          "smbfs",       "ncpfs",
      "afs",  "ceph",      "9p",     "glusterfs",     "lustre",      "fuse.sshfs",
      "fuse.rclone", "fuse.glusterfs", "fuse.s3fs", "fuse.davfs2", "davfs", "fuse.curlftpfs"};
  return kRemote.count(type) != 0;
}

bool IsSystemFolder(const std::string& mountPoint) {
  return IsBelow(mountPoint, "/proc") || IsBelow(mountPoint, "/sys") ||
         IsBelow(mountPoint, "/dev");
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Real file systems in mount order; a mount point mounted over again keeps its first place
// and takes the later (visible) file system.
bool ListDrives(std::vector<MountEntry>& drives) {
  std::vector<MountEntry> entries;
  if (!ReadMountTable(entries)) return false;
  for (MountEntry& entry : entries) {
    if (IsPseudoFileSystem(entry.fsType) || IsSystemFolder(entry.mountPoint)) continue;
    bool replaced = false;
    // With /data on ext4, /mnt on xfs and /data again on nfs, the result is /data (nfs), then /mnt
    // (xfs).
    for (MountEntry& seen : drives) {
      if (seen.mountPoint != entry.mountPoint) continue;
      seen = entry;
      replaced = true;
    }
    if (!replaced) drives.push_back(entry);
  }
  // Files bind-mounted over files (as containers do for /etc/hosts) are no drives. Network
  // mounts are not probed: a stat could hang on an unreachable server.
  std::erase_if(drives, [](const MountEntry& e) {
    return !IsRemoteFileSystem(e.fsType) && !IsDirectory(e.mountPoint);
  });
  return true;
}

// A missing or unreadable file counts as no, so unknown devices are treated as not removable.
bool ReadsOne(const std::string& file) {
  std::ifstream in(file);
  std::string text;
  return in && std::getline(in, text) && text == "1";
}

bool IsRemovableDevice(unsigned major, unsigned minor) {
  // The sysfs entry is a symbolic link, and ".." is applied to its target: from a partition's
  // folder it leads to the disk.
  std::string dev = SysfsRoot() + "/dev/block/" + std::to_string(major) + ":" +
                    std::to_string(minor);
  // A partition's flag sits on its disk, one folder up.
  return ReadsOne(dev + "/removable") || ReadsOne(dev + "/../removable");
}

UINT DriveTypeOf(const MountEntry& entry) {
  // The order matters. Remote mounts are settled before sysfs is consulted, and optical file
  // systems before the removable flag, which such drives can also carry.
  if (IsRemoteFileSystem(entry.fsType)) return DRIVE_REMOTE;
  if (entry.fsType == "tmpfs" || entry.fsType == "ramfs") return DRIVE_RAMDISK;
  if (entry.fsType == "iso9660" || entry.fsType == "udf") return DRIVE_CDROM;
  // Major 0 marks file systems without a block device of their own, so sysfs has no entry to ask.
  if (entry.major != 0 && IsRemovableDevice(entry.major, entry.minor)) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

// A null or empty path means the current folder; an empty result means that folder could not be
// determined.
std::string PathOrCurrentFolder(LPCWSTR path) {
  if (path && path[0]) return winlayer::Utf8FromWide(path);
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

}  // namespace

DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer) {
  std::vector<MountEntry> drives;
  if (!ListDrives(drives)) return 0;
  std::wstring list;
  for (const MountEntry& drive : drives) {
    list += winlayer::WideFromUtf8(drive.mountPoint);
    if (drive.mountPoint != "/") list += L'/';
    list += L'\0';
  }
  // The list ends with an extra terminator. "/" and "/data" take 2 + 7 = 9 characters, so 10 are
  // needed: a short buffer returns 10, a successful copy 9.
  DWORD needed = static_cast<DWORD>(list.size() + 1);
  if (!buffer || bufferLength < needed) return needed;
  std::memcpy(buffer, list.data(), list.size() * sizeof(wchar_t));
  buffer[list.size()] = L'\0';
  // Without drives a successful call returns 0 as well; the cleared error code tells that from a
  // failure.
  SetLastError(ERROR_SUCCESS);
  return needed - 1;
}

UINT GetDriveTypeW(LPCWSTR rootPathName) {
  std::string path = PathOrCurrentFolder(rootPathName);
  // Resolving links and ".." makes the textual comparison with mount points valid, and fails for
  // paths that do not exist.
  char* real = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
  if (!real) return DRIVE_NO_ROOT_DIR;
  std::string canonical = real;
  std::free(real);

  // The unfiltered table is needed: otherwise a path in /proc would fall to "/" and pass as a
  // fixed drive.
  std::vector<MountEntry> entries;
  if (!ReadMountTable(entries)) return DRIVE_UNKNOWN;
  const MountEntry* best = nullptr;
  for (const MountEntry& entry : entries) {
    // Later entries win on equal length: they are mounted over the earlier ones.
    if (IsBelow(canonical, entry.mountPoint) &&
        (!best || entry.mountPoint.size() >= best->mountPoint.size()))
      best = &entry;
  }
  if (!best || IsPseudoFileSystem(best->fsType) || IsSystemFolder(best->mountPoint))
    return DRIVE_NO_ROOT_DIR;
  return DriveTypeOf(*best);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes,
                         PULARGE_INTEGER totalNumberOfFreeBytes) {
  std::string path = PathOrCurrentFolder(directoryName);
  struct statvfs st {};
  if (path.empty() || statvfs(path.c_str(), &st) != 0) {
    if (path.empty()) SetLastError(ERROR_PATH_NOT_FOUND);
    else SetLastErrorFromErrno();
    return FALSE;
  }
  // Block counts are in units of f_frsize; f_bsize is used if that is 0. The 64-bit unit keeps the
  // products from overflowing 32 bits.
  ULONGLONG unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  // f_bavail leaves out blocks reserved for the superuser, f_bfree includes them, so the caller's
  // figure can be lower than the total free space.
  if (freeBytesAvailableToCaller) freeBytesAvailableToCaller->QuadPart = st.f_bavail * unit;
  if (totalNumberOfBytes) totalNumberOfBytes->QuadPart = st.f_blocks * unit;
  if (totalNumberOfFreeBytes) totalNumberOfFreeBytes->QuadPart = st.f_bfree * unit;
  return TRUE;
}

// Null restores the default for that source. Paths are fetched per query, so a change applies from
// the next one.
void WinVolumeSetSourcesForTesting(const char* mountInfoPath, const char* sysfsRoot) {
  Sources& s = TheSources();
  std::lock_guard guard(s.lock);
  if (mountInfoPath) s.mountInfoPath = mountInfoPath; else s.mountInfoPath.reset();
  if (sysfsRoot) s.sysfsRoot = sysfsRoot; else s.sysfsRoot.reset();
}
