#pragma once
// File access by literal name. ImageMagick never sees the program's paths: it reads and writes
// memory blobs, or (for the few coders that need names) paths made only of safe characters.

#include <cstdint>
#include <string>

namespace tkm {

// Whole file into memory. False with a text when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);
// Size of a file, or -1.
int64_t FileSize(const std::string& path);

// Writes bytes to a temporary file beside path and renames it onto path, so a partial file
// never carries the final name. False with a text on failure (nothing is left behind).
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string& error);

// An open folder, addressable as "/proc/self/fd/N/" whatever characters its real path holds.
class FolderHandle {
 public:
  explicit FolderHandle(const std::string& folder);
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  // "/proc/self/fd/N/" + name; name must be a plain safe file name.
  std::string SafePath(const std::string& name) const;

 private:
  int m_fd { -1 };
};

// Folder part of a path ("." when none) and the file name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
// A file name no other caller in this process (or another process) uses at the same time.
std::string UniqueTempName(const std::string& prefix, const std::string& suffix);

}  // namespace tkm
