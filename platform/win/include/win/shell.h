#pragma once
// The shell's path functions, folder-tree creation, file operations and ShellExecute.
//
// Separator "/"; "\" is an ordinary character. A leading "//" has no special meaning and is
// kept as it stands. Path buffers are MAX_PATH characters as on Windows.

#include "win/error.h"
#include "win/showcmd.h"
#include "win/types.h"

// TRUE when something exists at the path (links followed).
BOOL PathFileExistsW(LPCWSTR path);
// FILE_ATTRIBUTE_DIRECTORY (0x10) for a folder, else FALSE.
BOOL PathIsDirectoryW(LPCWSTR path);
// The last component: the text after the last "/" that is not the final character, so
// "a/b/" gives "b/" as on Windows; "/" gives "/".
LPWSTR PathFindFileNameW(LPCWSTR path);
// Keeps only PathFindFileNameW's part, in place.
void PathStripPathW(LPWSTR path);
// Points at the last "." of the last component, or at the terminator when there is none.
LPWSTR PathFindExtensionW(LPCWSTR path);
// Removes the last component and its separator, in place: "/a/b" → "/a", "/a/" → "/a",
// "/a" → "/", "a" → "". The root "/" stays (FALSE). TRUE when something was removed.
BOOL PathRemoveFileSpecW(LPWSTR path);

#define PCS_REPLACEDCHAR 0x00000001
#define PCS_REMOVEDCHAR 0x00000002
#define PCS_TRUNCATED 0x00000004
#define PCS_PATHTOOLONG 0x00000008
#define PCS_FATAL ((int)0x80000000)
// Makes spec a valid file name for the folder dir (may be NULL), in place, with the Linux
// rules: "/" is the only character a name may not hold and becomes "-"
// (PCS_REPLACEDCHAR); leading and trailing blanks are removed (PCS_REMOVEDCHAR); the name is
// shortened to what fits both MAX_PATH with the folder and the file system's 255 bytes
// (PCS_TRUNCATED). A folder that leaves no room, or a name that is empty, "." or ".." after
// cleaning, is PCS_FATAL (with PCS_PATHTOOLONG for the folder).
int PathCleanupSpec(LPCWSTR dir, LPWSTR spec);

// Creates every missing folder of an absolute path. ERROR_SUCCESS; ERROR_ALREADY_EXISTS when
// the folder was there; ERROR_FILE_EXISTS when a file is in the way; ERROR_BAD_PATHNAME for
// a relative or empty path; ERROR_FILENAME_EXCED_RANGE past MAX_PATH; else the error of the
// level that failed (ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT, ...).
int SHCreateDirectoryExW(HWND window, LPCWSTR path, const SECURITY_ATTRIBUTES* security);

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
#define FOF_NOCOPYSECURITYATTRIBS 0x0800
#define FOF_NORECURSION 0x1000
#define FOF_NO_UI (FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR)
typedef WORD FILEOP_FLAGS;

typedef struct _SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  PCWSTR pFrom;
  PCWSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  PCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;

// pFrom (and pTo) are lists of paths, each ended by a zero, the list by a second zero. The
// last component of a source may hold "*" and "?". No user interface exists, whatever the
// flags; there is no recycle bin, so FOF_ALLOWUNDO on a delete is refused
// (ERROR_NOT_SUPPORTED) rather than deleting for good what the caller meant to keep.
// - FO_DELETE: files, links and whole folders. Symbolic links are removed, never followed.
//   An empty path, "/" and the user's home folder are refused (ERROR_ACCESS_DENIED).
// - FO_COPY, FO_MOVE: to an existing folder the items go inside it, else pTo is the new
//   name (FOF_MULTIDESTFILES: one target per source). A collision replaces the target;
//   with FOF_RENAMEONCOLLISION the item gets the first free name "name (N).ext" instead.
//   Folders are copied whole; links are copied as links. A move across file systems copies
//   and then deletes.
// - FO_RENAME: one source to one new name; an existing target fails.
// 0 on success, else a Windows error number; the operation stops at the first failure.
int SHFileOperationW(LPSHFILEOPSTRUCTW operation);

// ShellExecute results: above 32 on success; these codes on failure.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Verb NULL, "open" or "explore":
// - an address ("scheme:..."), a folder, or a file that is not a program: opened with
//   "xdg-open" (the desktop's choice); parameters are ignored;
// - a program (the CreateProcessW lookup): started with the parameters split by the Windows
//   rules, in the given folder; a file marked executable that is no program (a picture on a
//   FAT or NTFS medium) is opened as a document;
// - "explorer.exe" (any case, with or without a folder): the parameters name a folder,
//   opened with "xdg-open", or are "/select," followed by a (quoted) path, shown in its folder
//   through the desktop's file manager (org.freedesktop.FileManager1.ShowItems over D-Bus),
//   else its folder opened with "xdg-open".
// Verb "runas" (elevation) does not exist here: SE_ERR_ACCESSDENIED. Other verbs:
// SE_ERR_NOASSOC. A missing file: SE_ERR_FNF. The started program is not waited for.
// The show command and the owner window mean nothing here.
HINSTANCE ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, INT show);

#define SEE_MASK_DEFAULT 0x00000000u
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_FLAG_NO_UI 0x00000400u
#define SEE_MASK_NOASYNC 0x00000100u

typedef struct _SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;

// ShellExecuteW with its result in hInstApp; TRUE on success, else FALSE with the last error
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_NO_ASSOCIATION, ...). With
// SEE_MASK_NOCLOSEPROCESS, hProcess is the started process (the program, or the opener
// program for documents and addresses), to wait on and close; NULL when none was started.
BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info);
