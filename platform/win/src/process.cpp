/*
 * Starts child programs with posix_spawn and presents them through the Win32 process calls.
 * CreateProcessW splits the command line, finds the executable, spawns it and registers handles
 * for it. The process and thread handles of one child share a ProcessState, whose mutex guards the
 * exit status. Waiting, asking for the exit code and terminating all try to collect that status
 * first, and it can be collected from the kernel just once. If the last handle goes before the
 * status is collected, a background thread takes over. Process exit and the open-file limit are
 * handled here as well.
 */
#include "win/process.h"

#include "fs_internal.h"
#include "process_internal.h"
#include "win/error.h"
#include "win/sync.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace winlayer {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool EndsWithExe(const std::string& name) {
  // The name must be longer than the extension itself, and case does not matter: "Tool.EXE"
  // matches.
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0;
}

// 0 when the file is a runnable program, else the Windows error.
DWORD CheckProgram(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
  // Folders and files without execute permission exist but cannot run, so they are told apart from
  // missing ones.
  if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) return ERROR_ACCESS_DENIED;
  return 0;
}

// Owns the duty to collect one child. Its handles share it, so it lives until the last of them and
// any running call let go.
struct ProcessState {
  explicit ProcessState(pid_t p) : pid(p) {
#ifdef SYS_pidfd_open
    // A pidfd becomes readable when the child ends, which lets Wait sleep without polling. If the
    // call fails the field is negative and Wait falls back to short sleeps.
    pidfd = static_cast<int>(::syscall(SYS_pidfd_open, p, 0));
#endif
  }
  ~ProcessState() {
    if (pidfd >= 0) ::close(pidfd);
    // An uncollected child would stay a zombie after it ends, and nobody else is left to wait for
    // it.
    if (!done) ReapInBackground(pid);
  }

  // Collects the child's status when it has ended; true when it has. Caller holds lock.
  bool Reap() {
    if (done) return true;
    int status = 0;
    // WNOHANG keeps this from blocking while the lock is held; a result of 0 means that the child
    // still runs.
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0) return false;
    // From here on the kernel may give the pid to another process, so done must stop later waits
    // and signals.
    done = true;
    if (r < 0) {
      exitCode = 0;  // reaped elsewhere (SIGCHLD ignored): the status is lost
    } else if (WIFEXITED(status)) {
      exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      int sig = WTERMSIG(status);
      // A kill by TerminateProcess reports the code passed there. Other signals give 128 plus
      // their number, so a crash by signal 11 yields 139. A child that exits by itself before the
      // kill lands keeps its own code through the branch above.
      exitCode = (terminated && sig == SIGKILL) ? terminateCode : static_cast<DWORD>(128 + sig);
    }
    return true;
  }

  // The lock is held for the check but not while sleeping, so other threads can query or terminate
  // the child meanwhile. A time of 0 checks once and returns.
  DWORD Wait(DWORD milliseconds) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      {
        std::lock_guard<std::mutex> guard(lock);
        if (Reap()) return WAIT_OBJECT_0;
      }
      int slice = 10;  // polling fallback when the kernel has no pidfd
      if (milliseconds != INFINITE) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return WAIT_TIMEOUT;
        // poll takes an int, so a longer wait is cut to INT_MAX and the loop goes on with the
        // rest. Without a pidfd, 25 ms left means naps of about 10, 10 and 5 ms.
        if (pidfd >= 0) slice = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        else if (left < slice) slice = static_cast<int>(left);
      } else if (pidfd >= 0) {
        slice = -1;
      }
      if (pidfd >= 0) {
        // The result of poll is not needed: whether it saw the end, timed out or was interrupted,
        // the next Reap decides.
        struct pollfd p = {pidfd, POLLIN, 0};
        ::poll(&p, 1, slice);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
      }
    }
  }

  pid_t pid;
  int pidfd = -1;
  std::mutex lock;  // guards the fields below
  bool done = false;
  DWORD exitCode = STILL_ACTIVE;
  // Tells a SIGKILL sent by TerminateProcess from one sent by somebody else.
  bool terminated = false;
  DWORD terminateCode = 0;
};

class ProcessObject final : public KernelObject {
 public:
  explicit ProcessObject(std::shared_ptr<ProcessState> state) : state_(std::move(state)) {}
  DWORD Wait(DWORD milliseconds) override { return state_->Wait(milliseconds); }
  ProcessState& State() { return *state_; }

 private:
  std::shared_ptr<ProcessState> state_;
};

// The main thread of a child: waiting on it waits for the child.
class ThreadObject final : public KernelObject {
 public:
  // Sharing the state lets either handle be closed first without affecting the other.
  explicit ThreadObject(std::shared_ptr<ProcessState> state) : state_(std::move(state)) {}
  DWORD Wait(DWORD milliseconds) override { return state_->Wait(milliseconds); }

 private:
  std::shared_ptr<ProcessState> state_;
};

}  // namespace

// Follows the Windows quoting rules. The program word is simpler than the rest: quotes just
// enclose it and backslashes are plain characters, so "C:\my app\x.exe" in quotes followed by -v
// gives C:\my app\x.exe and -v.
std::vector<std::wstring> SplitCommandLine(const std::wstring& line, bool firstIsProgram) {
  std::vector<std::wstring> args;
  size_t i = 0, n = line.size();
  if (firstIsProgram) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i < n) {
      std::wstring program;
      if (line[i] == L'"') {
        size_t end = line.find(L'"', i + 1);
        // A missing closing quote makes the rest of the line the program.
        if (end == std::wstring::npos) end = n;
        program = line.substr(i + 1, end - i - 1);
        i = end < n ? end + 1 : n;
      } else {
        size_t end = i;
        while (end < n && !IsBlank(line[end])) ++end;
        program = line.substr(i, end - i);
        i = end;
      }
      args.push_back(program);
    }
  }
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    std::wstring arg;
    bool quoted = false;
    while (i < n) {
      wchar_t c = line[i];
      if (IsBlank(c) && !quoted) break;
      if (c == L'\\') {
        // Backslashes are special just before a quote, so the whole run is counted before
        // deciding.
        size_t count = 0;
        while (i < n && line[i] == L'\\') {
          ++count;
          ++i;
        }
        if (i < n && line[i] == L'"') {
          // Two backslashes stand for one, and an odd one left over escapes the quote. Three
          // before a quote give one backslash and a literal quote; four give two backslashes and
          // leave the quote for the next pass to open or close the quoted part.
          arg.append(count / 2, L'\\');
          if (count % 2) {
            arg += L'"';
            ++i;
          }
        } else {
          arg.append(count, L'\\');
        }
        continue;
      }
      if (c == L'"') {
        // Inside quotes, a doubled quote is one literal quote and the quoted part goes on.
        if (quoted && i + 1 < n && line[i + 1] == L'"') {
          arg += L'"';
          i += 2;
          continue;
        }
        // A quote may open or close in the middle of a word, so a"b c"d is the single argument ab
        // cd.
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    // Reached even when nothing was added, so a bare pair of quotes passes an empty argument.
    args.push_back(arg);
  }
  return args;
}

// Returns the path of a runnable file, or an empty string with the reason in error; on success
// error is not touched.
std::string ResolveProgram(const std::wstring& program, DWORD* error) {
  std::string name = PathToUtf8(program);
  DWORD firstError = ERROR_FILE_NOT_FOUND;
  auto tryFile = [&](const std::string& path) -> bool {
    DWORD e = CheckProgram(path);
    // A file that was found but cannot run is the more useful reason, so it outlasts later "not
    // found" results.
    if (e == ERROR_ACCESS_DENIED && firstError == ERROR_FILE_NOT_FOUND) firstError = e;
    return e == 0;
  };
  auto tryIn = [&](const std::string& base) -> std::string {
    if (tryFile(base)) return base;
    if (EndsWithExe(base)) {
      // Lets Windows-style names find native programs: "tool.exe" is tried as it stands, then as
      // "tool".
      std::string stripped = base.substr(0, base.size() - 4);
      if (tryFile(stripped)) return stripped;
    }
    return {};
  };
  if (name.empty()) {
    *error = ERROR_INVALID_PARAMETER;
    return {};
  }
  // A name with a slash is a path and is not searched for.
  if (name.find('/') != std::string::npos) {
    std::string found = tryIn(name);
    if (found.empty()) *error = firstError;
    return found;
  }
  std::vector<std::string> folders;
  std::string programDir = ProgramDirUtf8();
  // The program's own folder is searched ahead of PATH.
  if (!programDir.empty()) folders.push_back(programDir);
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The loop steps past each colon and ends once start passes the size: "/a:/b" starts at 0 and 3,
  // then stops at 6.
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    std::string dir = list.substr(start, colon - start);
    // An empty or relative entry would mean the current folder: not searched.
    if (!dir.empty() && dir[0] == '/') folders.push_back(dir.back() == '/' ? dir : dir + "/");
    start = colon + 1;
  }
  for (const auto& dir : folders) {
    std::string found = tryIn(dir + name);
    if (!found.empty()) return found;
  }
  *error = firstError;
  return {};
}

// The first argument is also the file to run. On failure the last error is set and pid must not be
// used.
bool Spawn(const SpawnRequest& request, pid_t* pid) {
  if (request.argv.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Checked beforehand, because a missing folder and a missing program could both come back from
  // posix_spawn as ENOENT.
  if (!request.directory.empty()) {
    struct stat st;
    if (::stat(request.directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return false;
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int i = 0; i < 3; ++i) {
    // A negative entry means that the child keeps this process's own standard stream.
    if (request.stdFds[i] >= 0) posix_spawn_file_actions_adddup2(&actions, request.stdFds[i], i);
  }
  if (!request.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
  // Only the standard handles are handed on, whatever other descriptors this process holds.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Blocked and ignored signals survive an exec, so both are reset; otherwise the child would
  // inherit this process's choices.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // The pointers borrow from the request's strings, which outlive the call. posix_spawn takes
  // non-const pointers but does not change the text.
  for (const auto& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // No environment means inheriting this process's own, while a given but empty one starts the
  // child with no variables.
  if (request.environment) {
    for (const auto& e : *request.environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  int rc = ::posix_spawn(pid, request.argv[0].c_str(), &actions, &attr, argv.data(),
                         request.environment ? envp.data() : environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND
                 : rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT
                 : rc == EACCES  ? ERROR_ACCESS_DENIED
                                 : WinErrorFromErrno(rc));
    return false;
  }
  return true;
}

// Takes over the duty to collect the child; the pid must be a child nobody else waits for. The
// thread handle is made just when asked for.
HANDLE RegisterProcess(pid_t pid, HANDLE* thread) {
  auto state = std::make_shared<ProcessState>(pid);
  if (thread) *thread = RegisterKernelObject(std::make_shared<ThreadObject>(state));
  return RegisterKernelObject(std::make_shared<ProcessObject>(state));
}

void ReapInBackground(pid_t pid) {
  // waitpid blocks until the child ends, however long that takes, so it gets a detached thread of
  // its own.
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace winlayer

namespace {

// Environment block to "NAME=value" texts.
std::vector<std::string> EnvironmentFromBlock(LPVOID block, bool wide) {
  // The block is a row of null-terminated texts ended by an empty one: A=1, null, B=2, null, null
  // gives two entries.
  std::vector<std::string> env;
  if (wide) {
    for (auto* p = static_cast<const wchar_t*>(block); *p; p += std::wcslen(p) + 1)
      env.push_back(winlayer::PathToUtf8(p));
  } else {
    for (auto* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1) env.emplace_back(p);
  }
  return env;
}

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD creationFlags, LPVOID environment,
                    LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  std::vector<std::wstring> words =
      winlayer::SplitCommandLine(commandLine ? commandLine : L"", true);
  std::wstring program;
  if (applicationName && *applicationName) {
    // An application name picks the program, yet the first word of the command line still counts
    // as the program word. With "/bin/ls" and the line "ls -l", the child gets "/bin/ls" and "-l".
    program = applicationName;
    if (words.empty()) words.push_back(program);
  } else if (!words.empty()) {
    program = words[0];
  }
  if (program.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = 0;
  std::string executable = winlayer::ResolveProgram(program, &error);
  if (executable.empty()) {
    SetLastError(error);
    return FALSE;
  }
  winlayer::SpawnRequest request;
  // The resolved path replaces the typed program word, which is why the loop below starts at 1.
  request.argv.push_back(executable);
  for (size_t i = 1; i < words.size(); ++i) request.argv.push_back(winlayer::PathToUtf8(words[i]));
  if (currentDirectory && *currentDirectory) request.directory = winlayer::PathToUtf8(currentDirectory);
  if (startupInfo && (startupInfo->dwFlags & STARTF_USESTDHANDLES)) {
    HANDLE handles[3] = {startupInfo->hStdInput, startupInfo->hStdOutput, startupInfo->hStdError};
    for (int i = 0; i < 3; ++i) {
      // Unset handles are passed over, leaving that stream as the child would inherit it.
      if (!handles[i] || handles[i] == INVALID_HANDLE_VALUE) continue;
      int fd = winlayer::FdOfHandle(handles[i]);
      if (fd < 0) return FALSE;
      request.stdFds[i] = fd;
    }
  }
  std::vector<std::string> env;
  if (environment) {
    env = EnvironmentFromBlock(environment, creationFlags & CREATE_UNICODE_ENVIRONMENT);
    // The request just points at env, so env has to live until Spawn returns.
    request.environment = &env;
  }
  pid_t pid = 0;
  if (!winlayer::Spawn(request, &pid)) return FALSE;
  HANDLE thread = nullptr;
  HANDLE process = winlayer::RegisterProcess(pid, processInformation ? &thread : nullptr);
  if (processInformation) {
    processInformation->hProcess = process;
    processInformation->hThread = thread;
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    // On Linux a process's main thread has the process's own id.
    processInformation->dwThreadId = static_cast<DWORD>(pid);
  } else {
    // Nobody receives the handle, so it is closed at once; the child runs on and is collected in
    // the background.
    CloseHandle(process);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace {
// Accepts process handles alone: the thread handle of a child is another type and gives
// ERROR_INVALID_HANDLE.
std::shared_ptr<winlayer::ProcessObject> LookupProcess(HANDLE handle) {
  auto process = winlayer::LookupKernelObjectAs<winlayer::ProcessObject>(handle);
  if (!process) SetLastError(ERROR_INVALID_HANDLE);
  return process;
}
}  // namespace

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
  auto process = LookupProcess(handle);
  if (!process || !exitCode) {
    if (process) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& state = process->State();
  // Reap and exitCode both need the lock, since another thread may be collecting the status at the
  // same time.
  std::lock_guard<std::mutex> guard(state.lock);
  *exitCode = state.Reap() ? state.exitCode : STILL_ACTIVE;
  return TRUE;
}

// Sends the kill and returns without waiting for the end. A child that has already ended counts as
// success and keeps its exit code.
BOOL TerminateProcess(HANDLE handle, UINT exitCode) {
  auto process = LookupProcess(handle);
  if (!process) return FALSE;
  auto& state = process->State();
  // Held from the check through the kill: while the child is uncollected its pid cannot be reused,
  // so the signal reaches the right process.
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.Reap()) return TRUE;
  state.terminated = true;
  state.terminateCode = exitCode;
  if (::kill(state.pid, SIGKILL) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

DWORD GetProcessId(HANDLE handle) {
  auto process = LookupProcess(handle);
  return process ? static_cast<DWORD>(process->State().pid) : 0;
}

// std::exit runs the exit handlers and static destructors first. A parent sees just the low 8
// bits, so 256 arrives as 0.
void ExitProcess(UINT exitCode) { std::exit(static_cast<int>(exitCode)); }

// Raises the soft limit as far as the hard limit allows, not just to the requested number, and
// does not lower it. With soft 1024 and hard 4096, asking for 2048 sets 4096 and returns 2048;
// asking for 8192 also sets 4096 but returns -1.
int _setmaxstdio(int maximum) {
  if (maximum < 1) return -1;
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  rlim_t wanted = limit.rlim_max;
  if (wanted == RLIM_INFINITY) {
    // Unlimited hard limit: the kernel still caps at fs.nr_open.
    wanted = static_cast<rlim_t>(maximum) > limit.rlim_cur ? static_cast<rlim_t>(maximum) : limit.rlim_cur;
  }
  if (wanted > limit.rlim_cur) {
    limit.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  }
  return limit.rlim_cur >= static_cast<rlim_t>(maximum) ? maximum : -1;
}

int _getmaxstdio() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  // An unlimited or very large limit does not fit an int and is reported as INT_MAX.
  return limit.rlim_cur > INT_MAX ? INT_MAX : static_cast<int>(limit.rlim_cur);
}
