// The crash-catch manager. Everything reachable from the signal handler uses only
// async-signal-safe calls on storage prepared before the crash: no heap, no locks, no stdio.
#include "catchhelper/CatchApi.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#define QPX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// SIGABRT is in the list so that abort(), and with it an uncaught C++ exception, leaves a report
// too.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kFolderRoom = 1024;
constexpr size_t kFieldsRoom = 4096;
constexpr size_t kBacktraceDepth = 64;
// Has to hold the frames of OnFatalSignal and all it calls, among them about 5 KiB of buffers in
// WriteModules.
constexpr size_t kAltStackSize = 64 * 1024;
constexpr size_t kMaxReportRead = 512 * 1024;

// Prepared before any crash; the handler only reads them.
char g_folder[kFolderRoom];
// Whole key=value lines back to back with no terminating NUL; only the first g_fieldsLength bytes
// count.
char g_fields[kFieldsRoom];
size_t g_fieldsLength = 0;
// Set by the first thread to enter OnFatalSignal and never cleared, because that handler does not
// return.
std::atomic<int> g_inHandler{0};
volatile sig_atomic_t g_signal = 0;
std::atomic<CatchTestHookFn> g_testHook{nullptr};

// --- async-signal-safe helpers ---

void WriteAll(int fd, const char* data, size_t size) {
  // write may take only part of the data, so the loop goes on with the rest. An interrupted call
  // is repeated; any other error drops the remainder.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }

// Decimal or hexadecimal digits of value into buf (room for 32); returns the text.
const char* FormatNumber(char* buf, unsigned long long value, unsigned base, int minDigits) {
  // Digits come out lowest first and are reversed at the end: 26 in base 16 with four digits gives
  // A, 1, 0, 0 here and "001A" in buf.
  char tmp[32];
  int n = 0;
  do {
    unsigned digit = static_cast<unsigned>(value % base);
    tmp[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    value /= base;
  } while (value != 0 && n < 31);
  while (n < minDigits && n < 31) tmp[n++] = '0';
  for (int i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
  buf[n] = '\0';
  return buf;
}

void WriteLine(int fd, const char* key, unsigned long long value, bool hex) {
  char num[32];
  WriteText(fd, key);
  if (hex) WriteText(fd, "0x");
  WriteText(fd, FormatNumber(num, value, hex ? 16 : 10, hex ? 16 : 1));
  WriteText(fd, "\n");
}

// Executable mappings of files: the loaded modules, with their address ranges.
void WriteModules(int fd) {
  int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return;
  char chunk[4096];
  char line[1024];
  // Kept across reads, because a chunk can end in the middle of a line.
  size_t lineLength = 0;
  bool overlong = false;
  for (;;) {
    ssize_t n = ::read(maps, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      char c = chunk[i];
      if (c != '\n') {
        if (lineLength < sizeof(line) - 1) line[lineLength++] = c; else overlong = true;
        continue;
      }
      line[lineLength] = '\0';
      // "start-end perms offset dev inode path": keep executable ones that name a file.
      const char* perms = std::strchr(line, ' ');
      const char* path = std::strchr(line, '/');
      // perms points at the blank before the flags, so in " r-xp" index 3 is the execute flag. A
      // line too long for the buffer is left out rather than written with half a path.
      if (!overlong && perms && path && perms[1] != '\0' && perms[3] == 'x') {
        WriteAll(fd, line, lineLength);
        WriteText(fd, "\n");
      }
      lineLength = 0;
      overlong = false;
    }
  }
  ::close(maps);
}

[[noreturn]] void DieWith(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  // A signal stays blocked while its own handler runs. Without unblocking it, raise would leave it
  // pending and the process would end through _exit, with 139 for signal 11, instead of dying from
  // the signal.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

// Opens a new report file; -1 when it cannot.
int OpenReport() {
  if (g_folder[0] == '\0') return -1;
  char path[kFolderRoom + 96];
  size_t len = std::strlen(g_folder);
  std::memcpy(path, g_folder, len);
  if (path[len - 1] != '/') path[len++] = '/';
  char num[32];
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Padded to 12 digits, 1700000000 becomes 001700000000. The text lives in num, so the loop must
  // copy it into path before num is reused for the process id.
  const char* parts[] = {kCatchReportPrefix, FormatNumber(num, static_cast<unsigned long long>(now.tv_sec), 10, 12)};
  for (const char* part : parts) {
    size_t n = std::strlen(part);
    std::memcpy(path + len, part, n);
    len += n;
  }
  path[len++] = '-';
  const char* pid = FormatNumber(num, static_cast<unsigned long long>(::getpid()), 10, 1);
  size_t n = std::strlen(pid);
  std::memcpy(path + len, pid, n);
  len += n;
  std::memcpy(path + len, ".txt", 5);
  // O_EXCL keeps an existing report from being overwritten; if the name is taken, this crash gets
  // no report.
  return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

void OnAlarm(int) {
  // The handler ran out of time: die with the signal that brought us here.
  DieWith(g_signal != 0 ? g_signal : SIGABRT);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  if (g_inHandler.exchange(1) != 0) {
    // A crash inside the handler, or a second thread crashing meanwhile: no second report.
    DieWith(sig);
  }
  // Stored before the alarm is armed, so that OnAlarm knows which signal to die with.
  g_signal = sig;
  struct sigaction alarmAction {};
  alarmAction.sa_handler = OnAlarm;
  sigemptyset(&alarmAction.sa_mask);
  ::sigaction(SIGALRM, &alarmAction, nullptr);
  // The crashed thread may have SIGALRM blocked, which would keep the alarm from ending a hanging
  // handler on it.
  sigset_t alarmSet;
  sigemptyset(&alarmSet);
  sigaddset(&alarmSet, SIGALRM);
  ::sigprocmask(SIG_UNBLOCK, &alarmSet, nullptr);
  ::alarm(kCatchHandlerSeconds);

  int fd = OpenReport();
  if (fd >= 0) {
    WriteText(fd, "QPX crash report\n");
    WriteLine(fd, "signal=", static_cast<unsigned>(sig), false);
    // si_code can be negative: -6 is written as 4294967290 and turns back into the same 32 bits in
    // DeliverNewest.
    WriteLine(fd, "code=", static_cast<unsigned>(info ? info->si_code : 0), false);
    WriteLine(fd, "address=", reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), true);
    WriteLine(fd, "pid=", static_cast<unsigned long long>(::getpid()), false);
    // The fields come after the signal, code and address lines. ReadValue takes the first match,
    // so a field with one of those keys does not hide the real value.
    WriteAll(fd, g_fields, g_fieldsLength);
    if (CatchTestHookFn hook = g_testHook.load()) hook();
    WriteText(fd, "[backtrace]\n");
    void* frames[kBacktraceDepth];
    int count = ::backtrace(frames, static_cast<int>(kBacktraceDepth));
    ::backtrace_symbols_fd(frames, count, fd);
    WriteText(fd, "[modules]\n");
    WriteModules(fd);
    ::fsync(fd);
    ::close(fd);
  }
  DieWith(sig);
}

// --- the manager (normal context) ---

struct ReportFile {
  std::string name;
  std::string path;
};

// Sorted oldest first, which both callers rely on: DeliverNewest takes the last entry and Prune
// deletes from the front. A folder that cannot be opened gives an empty list.
std::vector<ReportFile> ListReports(const std::string& folder) {
  std::vector<ReportFile> reports;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return reports;
  const size_t prefixLength = std::strlen(kCatchReportPrefix);
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    // At least one character must stand between prefix and suffix, so "crash-.txt" is not taken
    // for a report.
    if (name.size() > prefixLength + 4 && name.compare(0, prefixLength, kCatchReportPrefix) == 0 &&
        name.compare(name.size() - 4, 4, ".txt") == 0) {
      reports.push_back({name, folder + "/" + name});
    }
  }
  ::closedir(dir);
  // The seconds are zero-padded, so the names sort by time.
  std::sort(reports.begin(), reports.end(),
            [](const ReportFile& a, const ReportFile& b) { return a.name < b.name; });
  return reports;
}

bool ReadReport(const std::string& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  text.clear();
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    // A read error ends the loop like the end of the file; what was read up to then still counts
    // as the report.
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() >= kMaxReportRead) {
      text.resize(kMaxReportRead);
      break;
    }
  }
  ::close(fd);
  return true;
}

// key includes its "=". A missing key gives 0, which DeliverNewest takes for the signal as "no
// record".
unsigned long long ReadValue(const std::string& text, const char* key) {
  // A line of its own, the first one included.
  const std::string needle = std::string("\n") + key;
  size_t at = text.compare(0, needle.size() - 1, key) == 0 ? 0 : text.find(needle);
  if (at == std::string::npos) return 0;
  if (at != 0 || text[0] == '\n') at += 1;
  // Base 0 follows the notation WriteLine used: plain digits are decimal, a 0x prefix means
  // hexadecimal.
  return std::strtoull(text.c_str() + at + needle.size() - 1, nullptr, 0);
}

class CatchMgr final : public ICatchMgr, public ICatchMgrExport {
 public:
  ICatchMgr* GetCatchMgr() override { return this; }

  bool SetReportFolder(const char* folder) override {
    std::lock_guard<std::mutex> lock(m_lock);
    // Up to 959 characters are accepted, which leaves OpenReport room for the separator and file
    // name. After a refusal the previous folder stays in force.
    if (!folder || folder[0] != '/' || std::strlen(folder) >= kFolderRoom - 64) return false;
    std::strcpy(g_folder, folder);
    return true;
  }

  bool SetField(const char* key, const char* value) override {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!key || !value) return false;
    std::string line = std::string(key) + "=" + value;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    line += '\n';
    // A line goes in whole or not at all: with 4090 bytes used, the 9 bytes of "user=abc" and its
    // line break are refused. Setting a key again adds a second line.
    if (g_fieldsLength + line.size() > kFieldsRoom) return false;
    std::memcpy(g_fields + g_fieldsLength, line.data(), line.size());
    g_fieldsLength += line.size();
    return true;
  }

  // The handlers go in before the old report is delivered, so a crash inside the observer is
  // caught too. The lock is released first, so OnCrash may call SetField without deadlocking. A
  // null observer still gets handlers and pruning.
  void RegisterObserver(CDumpCatchObserverBase* observer) override {
    std::string folder;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (g_folder[0] == '\0') return;
      folder = g_folder;
      InstallOnce();
    }
    if (observer) DeliverNewest(folder, observer);
    Prune(folder);
  }

 private:
  // The caller holds m_lock, which protects m_installed.
  void InstallOnce() {
    if (m_installed) return;
    m_installed = true;
    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    void* frame[2];
    ::backtrace(frame, 2);
    // Serves only the thread that registers, as an alternate stack belongs to one thread; others
    // get theirs from qpxCatchPrepareThread. Static, because it must outlast this call.
    static char altStack[kAltStackSize];
    stack_t stack {};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof(altStack);
    ::sigaltstack(&stack, nullptr);
    for (int sig : kSignals) {
      struct sigaction action {};
      action.sa_sigaction = OnFatalSignal;
      // SA_ONSTACK moves the handler to the alternate stack; without it a stack overflow would
      // leave it no room to run.
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      sigemptyset(&action.sa_mask);
      ::sigaction(sig, &action, nullptr);
    }
  }

  // Only the newest report is offered. Unless the observer answers 1 it stays on disk and is
  // offered again by the next registration, if no newer one has appeared.
  void DeliverNewest(const std::string& folder, CDumpCatchObserverBase* observer) {
    std::vector<ReportFile> reports = ListReports(folder);
    if (reports.empty()) return;
    const ReportFile& newest = reports.back();
    std::string text;
    if (!ReadReport(newest.path, text)) return;
    CatchExceptionRecord record {};
    record.ExceptionCode = static_cast<uint32_t>(ReadValue(text, "signal="));
    record.ExceptionFlags = static_cast<uint32_t>(ReadValue(text, "code="));
    // An address from the crashed process, meaningful as a number only; it must not be
    // dereferenced here.
    record.ExceptionAddress = reinterpret_cast<void*>(static_cast<uintptr_t>(ReadValue(text, "address=")));
    CatchExceptionPointers pointers {&record, nullptr};
    if (observer->OnCrash(record.ExceptionCode != 0 ? &pointers : nullptr, text.c_str()) == 1) {
      ::unlink(newest.path.c_str());
    }
  }

  static void Prune(const std::string& folder) {
    std::vector<ReportFile> reports = ListReports(folder);
    // With 7 reports, indexes 0 and 1 go and the newest 5 stay. Adding to i, not subtracting from
    // size(), avoids unsigned wrap-around when there are fewer than 5.
    for (size_t i = 0; i + kCatchReportsKept < reports.size(); ++i) ::unlink(reports[i].path.c_str());
  }

  std::mutex m_lock;
  bool m_installed = false;
};

CatchMgr g_mgr;

}  // namespace

QPX_EXPORT ICatchMgrExport* getBLLDumpCatchMgrExportInterface() { return &g_mgr; }

QPX_EXPORT void qpxCatchSetTestHook(CatchTestHookFn hook) { g_testHook.store(hook); }

namespace {

// A thread's own alternate stack, given back when the thread ends.
class ThreadAltStack {
 public:
  ThreadAltStack() {
    void* memory = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack {};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    // m_memory is set only once the kernel has accepted the stack, so the destructor undoes
    // nothing that was not set up.
    if (::sigaltstack(&stack, nullptr) == 0) m_memory = memory;
    else ::munmap(memory, kAltStackSize);
  }
  ~ThreadAltStack() {
    if (!m_memory) return;
    stack_t off {};
    // The stack is switched off before its memory is unmapped; otherwise a late signal would run
    // on an unmapped address.
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(m_memory, kAltStackSize);
  }
  // A copy would unmap the same memory twice.
  ThreadAltStack(const ThreadAltStack&) = delete;
  ThreadAltStack& operator=(const ThreadAltStack&) = delete;

 private:
  void* m_memory = nullptr;
};

}  // namespace

QPX_EXPORT void qpxCatchPrepareThread() {
  // A thread that has one already (the registering thread, or a second call) keeps it.
  stack_t current {};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  // Built on the thread's first pass through this line and destroyed at thread end. If setting up
  // the stack failed, a later call does not try again.
  thread_local ThreadAltStack stack;
}
