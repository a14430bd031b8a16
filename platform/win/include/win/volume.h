#pragma once
// Drives and volumes.
//
// A "drive" is the mount point of a real file system, read from /proc/self/mountinfo in mount
// order, written with a trailing "/" ("/", "/home/", "/media/me/STICK/"). Pseudo file systems
// (proc, sysfs, cgroup, devpts, ...) and everything mounted below /proc, /sys and /dev are no
// drives; a mount point mounted over again is listed once, with the file system now visible.

#include "win/types.h"

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// The drive roots one after the other, each ended by a 0, the list ended by one more 0.
// Returns the characters written without the last 0; when the buffer is too small, the
// size needed including it (nothing written); 0 on failure (the mount table unreadable).
DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer);

// The type of the file system that holds the path (a drive root or any path below it; NULL
// means the current folder): DRIVE_REMOTE for network file systems, DRIVE_RAMDISK for
// tmpfs and ramfs, DRIVE_CDROM for iso9660 and udf, DRIVE_REMOVABLE when the block device's
// disk reports removable in sysfs, else DRIVE_FIXED. DRIVE_NO_ROOT_DIR when the path does
// not exist or lies on no listed drive.
UINT GetDriveTypeW(LPCWSTR rootPathName);

// statvfs of the path's file system: bytes available to the caller (f_bavail), total bytes
// and total free bytes (f_bfree). Any out pointer may be NULL. NULL path: the current
// folder. A missing path fails (last error from errno, ERROR_FILE_NOT_FOUND / PATH_NOT_FOUND).
BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes,
                         PULARGE_INTEGER totalNumberOfFreeBytes);

// For tests: read the mount table from this file instead of /proc/self/mountinfo, and the
// block devices' removable flags below this folder instead of /sys (NULL restores each).
void WinVolumeSetSourcesForTesting(const char* mountInfoPath, const char* sysfsRoot);
