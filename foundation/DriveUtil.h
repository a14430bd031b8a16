#pragma once
// Drives by type, free space, the drive with the most room and the writable-folder test.
//
// A drive root is a mount point with a trailing "/" (win/volume.h); the free-space functions
// take any absolute path and answer for the file system that holds it (for a path that does
// not exist yet, the one that would hold it).

#include "win/types.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Drive type (DRIVE_* code) to the roots of that type in the system's order; every root also
// stands under -1, which lists all drives. Construction fills the table.
class DriveRootTable : public std::map<int, std::vector<std::wstring>> {
 public:
  DriveRootTable();
};

// Appends every drive root under its type and under -1; a failing drive list leaves the
// table as it was.
void GetDriveRootsByType(DriveRootTable& table);
// The list of that type (created empty when absent).
std::vector<std::wstring>& GetRootsOfType(DriveRootTable& table, int driveType);
// The root of that type with the most free bytes, ties to the later root; empty without roots.
std::wstring GetMostFreeRootOfType(DriveRootTable& table, int driveType);
// True when the path's volume has at least the free bytes of every root of the type.
bool HasMostFreeSpaceOfType(DriveRootTable& table, const std::wstring& path, int driveType);

// Total free bytes of the volume (not the caller's share); 0 for a relative path or when the
// query fails.
uint64_t GetDiskFreeBytes(std::wstring path);
// Bytes available to the caller and total bytes; false with an "Err:" text when the path is
// not absolute or its volume can't be read.
bool GetDiskSpace(const std::wstring& path, uint64_t& available, uint64_t& total,
                  std::wstring& errorText);
// available / total; 0 on failure or for a volume of no size.
bool GetDiskFreeRatio(const std::wstring& path, float& ratio, std::wstring& errorText);
bool HasDiskSpace(const std::wstring& path, uint64_t minimumBytes);

// The root with the most space available to the caller (compared in whole MiB, the first of
// equals kept), skipping the excluded drive type; with testWritable a root counts only when
// a probe file can be created in it (and is removed at once). Empty when no root qualifies.
std::wstring PickDriveWithMostSpace(bool testWritable, int excludedType);

// Whether a file can be created in the folder: creates a probe file of its own (never an
// existing one) and removes it again whatever the outcome.
bool IsFolderWritable(const std::wstring& folder);

// The drive list as the signed-in user sees it (the same list here: there is no split
// administrator token). 0 or a system error code.
DWORD GetLogicalDrivesAsUser(wchar_t (&buffer)[MAX_PATH]);
DWORD GetLogicalDrivesAsUserN(DWORD length, wchar_t* buffer);
