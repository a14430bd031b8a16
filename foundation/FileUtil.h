#pragma once
// Small file operations: existence and attribute tests, whole-file reading and writing, copy,
// move and delete through the shell, folder chains and recursive folder deletion.
//
// Paths use "/" (see PathUtil.h). Deleting never follows a symbolic link, and the deleting
// helpers refuse an empty path, "/" and the user's home folder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

bool PathExists(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
// Readable attributes and none of offline, directory, system (devices, sockets, pipes).
bool IsPlainFile(const std::wstring& path);
bool IsReadOnlyFile(const std::wstring& path);
// Whether this process can open an existing file without sharing (closed at once). Linux
// cannot refuse other programs' opens, so this is false only when the file is missing or
// unreadable (unwritable), or another holder keeps an advisory flock on it.
bool CanOpenExclusiveReadWrite(const std::wstring& path);
bool CanOpenExclusiveRead(const std::wstring& path);
// -1 for a null name, a missing file or one that can't be opened for reading; else its size.
int64_t GetFileSize64(const wchar_t* name);

// A whole-file byte reader and writer. One object reads one file: a second ReadAll returns
// the first buffer without looking at its path.
class CFileReadWriteBytes {
 public:
  CFileReadWriteBytes() = default;
  CFileReadWriteBytes(const CFileReadWriteBytes&) = delete;
  CFileReadWriteBytes& operator=(const CFileReadWriteBytes&) = delete;
  virtual ~CFileReadWriteBytes() = default;
  // Resets the size and the written total; keeps the buffer. Returns 0.
  virtual int Init();

  // The bytes of a regular file followed by one zero byte, or null.
  const uint8_t* ReadAll(const std::wstring& path);
  uint64_t GetSize() const { return m_size; }
  // Creates or truncates (or appends to) the file and writes the bytes in chunks of 4096.
  // No bytes or a zero length only creates the file. False when any step fails, the final
  // close included.
  bool WriteAll(const std::wstring& path, const void* bytes, uint64_t length, bool append);
  bool WriteText(const std::wstring& path, const std::string& text, bool append);

  uint64_t GetWrittenTotal() const { return m_written; }
  const std::wstring& GetLastPath() const { return m_path; }

 private:
  std::wstring m_path;
  std::unique_ptr<uint8_t[]> m_data;
  uint64_t m_size = 0;
  uint64_t m_written = 0;
};

// Creates or truncates the file and writes the bytes; false for an empty path, no bytes, a
// zero length, or a failed write.
bool WriteBytesToFile(std::wstring path, const void* bytes, uint32_t length);
// A UTF-16LE file (no byte-order-mark handling) as wide text; each 518-byte chunk up to its
// first zero character. False (output empty) when the file can't be read whole.
bool ReadUtf16File(const std::wstring& path, std::wstring& text);
// A text file in the program's 8-bit encoding (UTF-8 here; a UTF-8 mark is dropped).
bool ReadTextFileChs(const std::wstring& path, std::wstring& text);
// The same into a caller's buffer of bufferBytes bytes, sizeof(wchar_t) bytes per character,
// no terminator added. False when the file is not smaller than the buffer or its text does
// not fit.
bool ReadTextFileChsToBuffer(const std::wstring& path, void* buffer, size_t bufferBytes);
// True when the file was removed.
bool RemoveFile(const std::wstring& path);

// Shell move and copy; renameOnCollision 1 gives a colliding item a new name "name (N).ext"
// instead of replacing the target. True when the shell reports success.
bool MovePath(const std::wstring& source, const std::wstring& target, int renameOnCollision);
bool CopyPath(const std::wstring& source, const std::wstring& target, int renameOnCollision);
// Deletes a file, a link (not what it points to) or a whole folder.
bool DeletePath(const std::wstring& path);

// 0 when the folder exists or was made level by level, 22 for a null path, -1 on failure.
int CreateDirChain(const wchar_t* path);
int CreateDirChainA(const char* path);
// 0 when the path exists or the shell made the tree (absolute paths only); -1 otherwise.
int CreateFolderShell(const std::wstring& path);
// 0 when the path exists or its folder was made; -1 otherwise.
int CreateParentFolder(const std::wstring& path);
// CreateFolderTree without its lock; true when the path exists afterwards.
bool CreateFolderTreeUnlocked(const std::wstring& path);

// Deletes what a folder holds (files and links; sub-folders emptied, and removed when
// removeSubfolders is set). An existing folder is listed whole; a last component with "*"
// or "?" that is not a folder is a pattern in its parent. False, deleting nothing, for an
// empty path, "/", the user's home, or a symbolic link given as the folder; otherwise true
// (what could not be deleted stays).
bool DeleteFolderContents(const std::wstring& path, bool removeSubfolders);
// DeleteFolderContents, then the folder itself; true when the folder was removed.
bool RemoveFolder(const std::wstring& path, bool removeSubfolders);
