#pragma once
// Helpers shared by the file, folder, module and process areas. Private to the win library.

#include "kernel_object.h"
#include "win/types.h"

#include <string>
#include <sys/stat.h>

namespace winlayer {

// Paths cross into the kernel as UTF-8. Values that are not characters become U+FFFD.
std::string PathToUtf8(LPCWSTR path);
std::string PathToUtf8(const std::wstring& path);
std::wstring PathFromUtf8(const std::string& path);

// Copies text into a caller's buffer with the Windows size rules: returns the length without
// the terminator when it fits, else the size needed with the terminator (nothing written).
DWORD CopyOutText(const std::wstring& text, LPWSTR buffer, DWORD size);

// Sets the last error for a failed call on a path from errno; a missing folder on the way
// gives "path not found", as Windows tells it apart from "file not found".
void SetErrorForPath(const std::string& path);

// The user's home folder: $HOME, else the password database, else "/". The layer's only
// home lookup.
std::string HomeDirUtf8();

// Folder of the running executable, with a trailing "/" (empty when /proc/self/exe fails).
std::string ProgramDirUtf8();

// A handle that reads and writes a file descriptor: files here, pipes in their own area.
class IoObject : public KernelObject {
 public:
  explicit IoObject(int fd) : fd_(fd) {}
  ~IoObject() override;
  int Fd() const { return fd_; }
  // ReadFile/WriteFile on the handle; the last error is set on failure.
  virtual bool Read(void* buffer, DWORD size, DWORD* done);
  virtual bool Write(const void* buffer, DWORD size, DWORD* done);
  bool OnClose() override;

 protected:
  int fd_;
};

// The open descriptor behind a handle, or -1 (last error ERROR_INVALID_HANDLE).
int FdOfHandle(HANDLE handle);

// Windows attribute bits of what lives at a path (INVALID_FILE_ATTRIBUTES when nothing).
DWORD AttributesOf(const std::string& path, const std::string& name);

}  // namespace winlayer
