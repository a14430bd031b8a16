#pragma once
// The check before a batch, a single row or opening the output folder: the folder the
// conversion writes into exists, takes a new file and its file system has at least 100 MiB
// free; otherwise a folder the user can write on the file system with the most free space is
// offered. Also the two deletion helpers of the program's own folders.
//
// Nothing here deletes recursively what it did not make, and the check leaves nothing behind:
// it removes its own probe files and every folder level it created for the probe in this call
// (only those, and only when empty).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "soui/SString.h"

inline constexpr uint64_t kOutputMinFreeBytes = 104857600;  // 100 MiB; exactly this passes

// Why a folder cannot take the batch.
enum class FolderProblem { None, LowSpace, ReadOnly, Missing, Full };

// A folder considered for the recommendation and the free bytes of its file system.
struct DriveCandidate {
  SOUI::SStringW path;
  uint64_t freeBytes { 0 };
};

// The dialog the check shows: 1 is OK; anything else declines.
struct FolderCheckDialog {
  SOUI::SStringW title, okText, cancelText;
  std::vector<SOUI::SStringW> lines;
};

// What the check asks of the system. Tests give a fake.
class IFolderCheckSystem {
 public:
  virtual ~IFolderCheckSystem() = default;
  // Creates the folder when its parent exists; true when this call created it.
  virtual bool CreateOneFolder(const SOUI::SStringW& folder) = 0;
  // Removes a folder this check created; only an empty one goes.
  virtual void RemoveEmptyFolder(const SOUI::SStringW& folder) = 0;
  virtual bool FolderExists(const SOUI::SStringW& folder) = 0;
  // A new file can be written in the folder; the probe is always removed again.
  virtual bool ProbeWrite(const SOUI::SStringW& folder) = 0;
  // Free bytes the user can use on the folder's file system; 0 when unknown.
  virtual uint64_t FreeBytes(const SOUI::SStringW& folder) = 0;
  virtual bool IsMountPoint(const SOUI::SStringW& folder) = 0;
  // The folder's file system is mounted read-only.
  virtual bool ReadOnly(const SOUI::SStringW& folder) = 0;
  // The user's own folders that may be recommended, in order of preference (Pictures, home).
  virtual std::vector<SOUI::SStringW> CandidateFolders() = 0;
  virtual int Ask(const FolderCheckDialog& dialog) = 0;
};

// The real system: the folder-tree lock, a probe named like "test", the message dialog owned
// by the top dialog.
IFolderCheckSystem& RealFolderCheckSystem();

// folder: the settings' chosen folder, replaced by the recommendation when the user takes it.
// warnLowSpace: a writable folder with too little space asks (true) or refuses silently
// (false). True: go on with the folder as it now stands.
bool CheckOutputFolder(SOUI::SStringW& folder, bool warnLowSpace, bool productSubfolder,
                       IFolderCheckSystem& system = RealFolderCheckSystem());

// Where the files of some source folders go for this batch only.
struct SourceRedirect {
  std::vector<SOUI::SStringW> sources;  // source folders (without a trailing "/") that cannot be written
  SOUI::SStringW folder;                // the accepted recommendation
};

// Output beside each source: every distinct target folder of the queued items is checked and
// the user is asked once, naming a folder that failed and why. When the user takes the
// recommendation, *redirect names the failed source folders and the folder their files go to
// in this batch; the files of the other folders stay beside their sources, and the settings
// are never touched.
bool CheckSourceFolders(const std::vector<SOUI::SStringW>& folders, bool warnLowSpace, bool productSubfolder,
                        SourceRedirect* redirect, IFolderCheckSystem& system = RealFolderCheckSystem());

// Deletes the files lying directly in the folder (sub-folders stay; a missing folder is made
// one level deep). Only inside one of the program's own temporary folders: elsewhere nothing
// is deleted and the result is false.
bool ClearFolderFiles(const SOUI::SStringW& folder);
bool ClearFolderFiles(const SOUI::SStringW& folder, const std::vector<std::wstring>& ownTempFolders);

// Deletes a folder with everything in it, never following links; "/", the home folder, mount
// points and an empty path are refused (false).
bool DeleteFolderTree(const SOUI::SStringW& path);
