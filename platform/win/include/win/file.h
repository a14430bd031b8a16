#pragma once
// Files and folders: handles, attributes, copying, folder listing, full and temporary paths,
// and the C run-time's wide file functions.
//
// Paths are wide text handed to the kernel as UTF-8. The separator is "/"; "\" is an ordinary
// file-name character. File handles live in the kernel-object table, so CloseHandle closes them.

#include "win/types.h"

#include <cstdio>
#include <cstdint>

typedef int errno_t;

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#ifndef FILE_READ_DATA
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u
#endif

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define FILE_ATTRIBUTE_OFFLINE 0x00001000u
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

#ifndef FILE_FLAG_OVERLAPPED
#define FILE_FLAG_OVERLAPPED 0x40000000u
#endif
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Asynchronous I/O does not exist for files here: a non-null OVERLAPPED is refused with
// ERROR_INVALID_PARAMETER by ReadFile and WriteFile on files.
typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

// Opens or creates a file (not a folder). Access: GENERIC_READ and/or GENERIC_WRITE (GENERIC_ALL
// and the FILE_*_DATA rights count as both); the creation modes as on Windows. The result of
// a creating call that found the file already there sets ERROR_ALREADY_EXISTS as on Windows.
// Share modes: Linux cannot refuse another program's open, so sharing is recorded, not
// enforced, with one exception: a share mode of 0 takes an advisory exclusive flock and fails
// with ERROR_SHARING_VIOLATION while another open file description holds one (another
// process, or another exclusive handle of this process). FILE_FLAG_DELETE_ON_CLOSE removes
// the file when the handle closes; the other flags and attributes are accepted and ignored.
// Failure: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_FILE_EXISTS (CREATE_NEW), ERROR_ACCESS_DENIED (also for a folder), ...
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile);

// Blocking reads and writes of the whole request (short only at the end of the file). A
// read at the end succeeds with 0 bytes. Works on every handle of the table that carries a
// file descriptor (files, and the pipe area's handles).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped);
BOOL FlushFileBuffers(HANDLE file);

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// Low half returned, high half in *high when given; INVALID_FILE_SIZE with the last error on
// failure (and ERROR_SUCCESS when the low half really is 0xFFFFFFFF).
DWORD GetFileSize(HANDLE file, LPDWORD high);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                      DWORD method);
BOOL SetEndOfFile(HANDLE file);

// Attributes from stat (links followed): DIRECTORY for folders; READONLY when this process
// may not write the file; HIDDEN for names that begin with "."; REPARSE_POINT when the path
// itself is a symbolic link; SYSTEM for devices, sockets and pipes (they are not plain
// files); NORMAL when nothing else applies. Never OFFLINE.
DWORD GetFileAttributesW(LPCWSTR name);

// Removes a file or symbolic link; a folder fails with ERROR_ACCESS_DENIED as on Windows.
BOOL DeleteFileW(LPCWSTR name);

// Copies the bytes and permission bits of a file. The copy is written under a temporary name
// beside the target and renamed over it, so a failed copy never leaves a partial target and
// never harms an existing one. failIfExists refuses an existing target (ERROR_FILE_EXISTS).
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u
// rename(2); without MOVEFILE_REPLACE_EXISTING an existing target fails (ERROR_ALREADY_EXISTS);
// MOVEFILE_COPY_ALLOWED copies and deletes across file systems.
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);

// One folder level (mode 0777 less the umask). ERROR_ALREADY_EXISTS when anything exists
// there, ERROR_PATH_NOT_FOUND when the parent is missing.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
// An empty folder only (ERROR_DIR_NOT_EMPTY otherwise); a symbolic link is not followed and
// fails with ERROR_DIRECTORY.
BOOL RemoveDirectoryW(LPCWSTR path);

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

// Folder search: the pattern is a folder (optional, up to the last "/"; none means the
// current folder) and a name that may hold "*" and "?". Matching ignores case, as on
// Windows; "*.*" matches every name, dots or not; "." and ".." are listed when they match.
// The folder is read once at FindFirstFileW, so deleting entries while walking is safe.
// Attributes as GetFileAttributesW; times are Windows FILETIMEs (100 ns since 1601); the
// creation time is the status-change time; there are no 8.3 names (cAlternateFileName empty).
// Failure: ERROR_FILE_NOT_FOUND (no match), ERROR_PATH_NOT_FOUND (no folder).
// FindNextFileW ends with ERROR_NO_MORE_FILES. The handle is closed with FindClose.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE find);

// Lexical: a relative name is joined to the current folder; "." and ".." components and
// repeated "/" collapse; a trailing "/" stays; a leading "//" stays as it stands. Nothing is
// looked up on disk. filePart (when given) points at the last component, or is NULL when the
// result ends with "/". Size rules as on Windows (the needed size with the terminator when the
// buffer is short).
DWORD GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart);

// The current folder without a trailing "/" (except "/" itself); Windows size rules.
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR path);

// $TMPDIR when it names an absolute path, else "/tmp/"; always with a trailing "/".
DWORD GetTempPathW(DWORD size, LPWSTR buffer);
// Windows naming: folder + "/" + up to 3 prefix characters + 4 hex digits + ".tmp". With
// unique 0 a free number is found and the file created empty (returns the number); else the
// name is only formed. The buffer holds MAX_PATH characters. 0 with the last error on failure.
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempFile);
// No short names exist: the path itself when it exists, else 0 with ERROR_FILE_NOT_FOUND.
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size);

// The C run-time's wide file functions.
// Modes as fopen; a trailing ", ccs=UTF-16LE" (or UNICODE, UTF-8) writes the byte-order
// mark into a file the call creates or truncates; the stream itself stays binary.
// "t" and "b" are accepted ("t" means nothing here: lines end with "\n").
FILE* _wfopen(const wchar_t* name, const wchar_t* mode);
errno_t _wfopen_s(FILE** file, const wchar_t* name, const wchar_t* mode);
int _wremove(const wchar_t* name);
int _wrename(const wchar_t* oldName, const wchar_t* newName);
int _wmkdir(const wchar_t* path);
int _wrmdir(const wchar_t* path);
// Modes 0 (exists), 2 (write), 4 (read), 6 (both).
int _waccess(const wchar_t* path, int mode);

// Only the fields the program reads; the time fields are left out because glibc's
// <sys/stat.h> turns their names into macros.
struct _stat64 {
  unsigned short st_mode;
  int64_t st_size;
};
#define _S_IFMT 0xF000
#define _S_IFDIR 0x4000
#define _S_IFREG 0x8000
// st_mode carries the Windows bits (_S_IFDIR, _S_IFREG); the size is 64-bit.
int _wstat64(const wchar_t* path, struct _stat64* status);
