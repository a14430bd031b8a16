// ShellExecuteW/ShellExecuteExW over posix_spawn: programs with an argument vector, anything
// else through the desktop's opener. No shell ever parses a command line.

#include "fs_internal.h"
#include "process_internal.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/shell.h"
#include "win/sync.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <cwctype>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

using winlayer::PathToUtf8;

namespace {

// The lengths are compared first, so a mere prefix never matches and b is not read past its end.
bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  size_t n = std::wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (WinCharToLower(a[i]) != WinCharToLower(b[i])) return false;
  return true;
}

bool IsAddress(const std::wstring& text) {
  // "scheme:" with a scheme of at least two characters (so "C:" would not count).
  size_t colon = text.find(L':');
  // "mailto:x" has its colon at 6 and passes on; "C:/x" has it at 1 and is treated as a path. A
  // text without a colon is no address either.
  if (colon == std::wstring::npos || colon < 2) return false;
  if (!std::iswalpha(text[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    wchar_t c = text[i];
    if (!std::iswalnum(c) && c != L'+' && c != L'-' && c != L'.') return false;
  }
  return true;
}

// Looks only at what follows the last '/', so "/opt/Explorer.EXE" matches as well as plain
// "explorer".
bool IsExplorer(const std::wstring& file) {
  size_t slash = file.rfind(L'/');
  std::wstring name = slash == std::wstring::npos ? file : file.substr(slash + 1);
  return EqualsNoCase(name, L"explorer.exe") || EqualsNoCase(name, L"explorer");
}

std::wstring Trim(const std::wstring& text) {
  size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  size_t last = text.find_last_not_of(L" \t");
  // Both ends are inclusive: for "  ab " first is 2 and last is 3, which gives a length of 2. Text
  // of blanks alone has already returned empty.
  return text.substr(first, last - first + 1);
}

std::wstring Unquote(const std::wstring& text) {
  std::wstring t = Trim(text);
  // Needs two characters, because a lone quote is front and back at once and the length would
  // underflow. Only the outer pair goes; blanks inside it stay.
  if (t.size() >= 2 && t.front() == L'"' && t.back() == L'"') return t.substr(1, t.size() - 2);
  return t;
}

// Percent-encodes a path for a file:// address.
std::string FileUrl(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  // Works on the UTF-8 bytes, unsigned so that the shifts below index hex correctly: é is the
  // bytes C3 A9 and becomes %C3%A9. A comma becomes %2C, which matters to ShowItem, since
  // dbus-send splits array elements at commas.
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

// What a launch came to. When code is 0 and pid is above 0, a child is still unreaped and whoever
// receives the Outcome must reap or register it; pid 0 means there is nothing left to wait for.
struct Outcome {
  int code = 0;  // SE_ERR_* on failure, 0 on success
  DWORD error = ERROR_SUCCESS;
  pid_t pid = 0;
};

Outcome Fail(int code, DWORD error) {
  Outcome o;
  o.code = code;
  o.error = error;
  return o;
}

// Resolves argv[0] to a program, then spawns it without waiting. argv must hold at least the
// program name. Failures keep the Win32 error beside the SE_ERR_* code, because Execute later
// decides by that error.
Outcome Run(std::vector<std::string> argv, const std::string& directory) {
  DWORD error = 0;
  std::string exe = winlayer::ResolveProgram(winlayer::PathFromUtf8(argv[0]), &error);
  if (exe.empty()) return Fail(error == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF, error);
  argv[0] = exe;
  winlayer::SpawnRequest request;
  request.argv = std::move(argv);
  request.directory = directory;
  Outcome o;
  if (!winlayer::Spawn(request, &o.pid)) {
    DWORD e = GetLastError();
    // A bad working directory is told apart from a missing program; errors other than these two
    // count as file not found.
    return Fail(e == ERROR_DIRECTORY ? SE_ERR_PNF : e == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF, e);
  }
  return o;
}

// xdg-open without an application for the target fails at once (3: no tool, 4: the action
// failed); one that found an application ends soon or becomes it. A short wait tells the two
// apart, so the caller can say that nothing opened; an opener still running after it counts
// as started and is reaped in the background.
constexpr int kOpenerVerdictMs = 1000;

// Polls the opener after starting it. On return pid is still set only if the opener was running at
// the end of the wait.
Outcome Open(const std::string& target) {
  Outcome o = Run({"xdg-open", target}, std::string());
  if (o.code || o.pid <= 0) return o;
  // Steps of 20 ms make at most 50 polls, about a second in which the calling thread is blocked.
  for (int waited = 0; waited < kOpenerVerdictMs; waited += 20) {
    int status = 0;
    const pid_t r = ::waitpid(o.pid, &status, WNOHANG);
    if (r == o.pid) {
      // The child is reaped, so its pid may be reused by the system; clearing it keeps callers
      // from waiting on a stranger.
      o.pid = 0;
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return o;
      return Fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    }
    if (r < 0 && errno != EINTR) {  // reaped elsewhere: its verdict is lost
      o.pid = 0;
      return o;
    }
    ::usleep(20 * 1000);
  }
  return o;
}

// Asks the desktop's file manager to show the item selected; false when none answers.
bool ShowItem(const std::string& path) {
  winlayer::SpawnRequest request;
  DWORD error = 0;
  std::string exe = winlayer::ResolveProgram(L"dbus-send", &error);
  if (exe.empty()) return false;
  // --print-reply makes dbus-send wait for the answer, so its exit status tells whether the call
  // worked. The reply timeout of 2000 ms limits that wait.
  request.argv = {exe,
                  "--session",
                  "--print-reply",
                  "--reply-timeout=2000",
                  "--dest=org.freedesktop.FileManager1",
                  "--type=method_call",
                  "/org/freedesktop/FileManager1",
                  "org.freedesktop.FileManager1.ShowItems",
                  "array:string:" + FileUrl(path),
                  "string:"};
  // All three standard streams go to the null device, so the printed reply does not reach this
  // program's output. The parent's copy is closed once the child has been spawned.
  int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  request.stdFds[0] = request.stdFds[1] = request.stdFds[2] = devnull;
  pid_t pid = 0;
  bool spawned = winlayer::Spawn(request, &pid);
  if (devnull >= 0) ::close(devnull);
  if (!spawned) return false;
  int status = 0;
  // A blocking wait, repeated when a signal interrupts it; the child is reaped here and no pid
  // leaves this function.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Outcome Explorer(const std::wstring& parameters) {
  std::wstring params = Trim(parameters);
  // The lower-case copy serves only to recognise the switch; the path is cut from params, since
  // Linux names are case-sensitive.
  std::wstring lower = params;
  for (auto& c : lower) c = WinCharToLower(c);
  if (lower.rfind(L"/select,", 0) == 0) {
    // "/select," is 8 characters long; what follows may be quoted.
    std::string path = PathToUtf8(Unquote(params.substr(8)));
    struct stat st;
    // lstat, not stat: a link whose target is gone is still an item that can be shown.
    if (::lstat(path.c_str(), &st) != 0) return Fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    if (ShowItem(path)) return Outcome();
    size_t slash = path.rfind('/');
    // Without a file manager that answers, the containing folder is opened: "/home/u/a.txt" gives
    // "/home/u", "/a.txt" gives "/", and "a.txt" gives ".".
    return Open(slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash)));
  }
  std::string folder = params.empty() ? winlayer::HomeDirUtf8() : PathToUtf8(Unquote(params));
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return Fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  return Open(folder);
}

// Sorts the request by a chain of tests whose order matters: verb, explorer, address, folder,
// document, and only then program. Null texts count as empty.
Outcome Execute(LPCWSTR verbText, LPCWSTR fileText, LPCWSTR parametersText, LPCWSTR directoryText) {
  std::wstring verb = verbText ? verbText : L"";
  std::wstring file = fileText ? fileText : L"";
  std::wstring parameters = parametersText ? parametersText : L"";
  std::string directory = directoryText && *directoryText ? PathToUtf8(directoryText) : std::string();
  // Elevation is not attempted; the caller sees the same error as for a refused one.
  if (EqualsNoCase(verb, L"runas")) return Fail(SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED);
  if (!verb.empty() && !EqualsNoCase(verb, L"open") && !EqualsNoCase(verb, L"explore"))
    return Fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  if (file.empty()) return Fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  if (IsExplorer(file)) return Explorer(parameters);
  if (IsAddress(file)) return Open(PathToUtf8(file));

  std::string path = PathToUtf8(file);
  // Only a relative path with a slash is joined: in "/work", "bin/tool" becomes "/work/bin/tool",
  // while a bare "tool" stays as it is.
  if (!directory.empty() && path[0] != '/' && path.find('/') != std::string::npos)
    path = directory + "/" + path;
  struct stat st;
  // Folders are tested before the execute check, because they normally carry execute bits too and
  // would otherwise pass for programs.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Open(path);
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) != 0)
    return Open(path);  // a document: the desktop's application for its type
  std::vector<std::string> argv{PathToUtf8(file)};
  // Each split argument becomes one argv element, so blanks or shell characters inside it have no
  // further effect.
  for (const auto& arg : winlayer::SplitCommandLine(parameters, false)) argv.push_back(PathToUtf8(arg));
  Outcome o = Run(std::move(argv), directory);
  // Files on FAT and NTFS media carry execute bits: a picture there is still a document.
  if (o.code && o.error == ERROR_BAD_EXE_FORMAT && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return Open(path);
  return o;
}

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT) {
  Outcome o = Execute(verb, file, parameters, directory);
  if (o.code) {
    SetLastError(o.error);
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(o.code));
  }
  if (o.pid > 0) winlayer::ReapInBackground(o.pid);
  // Callers of this API take values above 32 as success and the SE_ERR_* codes below that as
  // failure, so 42 is just a success value, not a handle.
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Cleared before anything can fail. It also stays null on success when the opener has already
  // finished and no process is left to hand out.
  info->hProcess = nullptr;
  Outcome o = Execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory);
  if (o.code) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(o.code));
    SetLastError(o.error);
    return FALSE;
  }
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
  if (o.pid > 0) {
    // The child goes either to the process table behind the caller's handle or to the background
    // reaper, never both, as a child can be waited for only once.
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
      info->hProcess = winlayer::RegisterProcess(o.pid, nullptr);
    } else {
      winlayer::ReapInBackground(o.pid);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
