/*
 * Opens source files without letting special files block the caller, and counts how many
 * descriptors listed items may keep. The count is one atomic shared by all threads, and a
 * successful TakeHeldSourceSlot must be paired with one ReleaseHeldSourceSlot.
 */
#include "conversion/SourceFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<long> g_held { 0 };

long HeldBudget() {
  rlimit limit {};
  // Without a usable limit the budget is 1048576.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1L << 20;
  const long soft = static_cast<long>(limit.rlim_cur);
  // A soft limit of 1024 leaves 768 slots. At 256 or below the result is 0 and no slot is given.
  return soft > kDescriptorReserve ? soft - kDescriptorReserve : 0;
}

}  // namespace

int OpenRegularSource(const std::string& path, SourceKind& kind, int& error) {
  error = 0;
  // O_NONBLOCK: opening a FIFO without a writer would wait for ever; O_NOCTTY: a terminal
  // device never becomes ours.
  const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat info {};
  if (fd < 0) {
    error = path.empty() ? ENOENT : errno;
    // A socket cannot be opened at all (ENXIO): it is still no file.
    kind = !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) ? SourceKind::kNotRegular
                                                                                     : SourceKind::kOpenFailed;
    return -1;
  }
  // Asks the open descriptor, not the path, so the answer holds for the very file that is
  // returned.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    kind = SourceKind::kNotRegular;
    return -1;
  }
  kind = SourceKind::kRegular;
  return fd;
}

SourceKind CheckRegularSource(const std::string& path, int& error) {
  SourceKind kind = SourceKind::kOpenFailed;
  const int fd = OpenRegularSource(path, kind, error);
  if (fd >= 0) close(fd);
  return kind;
}

bool TakeHeldSourceSlot() {
  // Read anew on each call, so a changed limit counts at once.
  const long budget = HeldBudget();
  long held = g_held.load();
  // A failed exchange reloads held, so the budget is tested again with the current count.
  while (held < budget)
    if (g_held.compare_exchange_weak(held, held + 1)) return true;
  return false;
}

void ReleaseHeldSourceSlot() { g_held.fetch_sub(1); }

long HeldSourceCount() { return g_held.load(); }
