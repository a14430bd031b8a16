#include "EngineContext.h"

#include "TextUtil.h"

#include <Magick++.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace tkm {
namespace {

// Guards the folders and the one-time initialisation.
std::mutex g_stateLock;
EngineFolders g_folders;
bool g_magickReady = false;

// Guards appends to the error log; taken alone.
std::mutex g_logLock;

constexpr long kErrorLogCap = 1 << 20;

constexpr MagickCore::MagickSizeType kGiB = 1ULL << 30;

MagickCore::MagickSizeType PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 4 * kGiB;
  return static_cast<MagickCore::MagickSizeType>(pages) * static_cast<MagickCore::MagickSizeType>(pageSize);
}

// The distribution's policy caps ImageMagick's resources (256 MiB of memory, 128 MP) below what
// a batch of large photos on several workers needs. Our policy file beside the program only
// raises these resource ceilings; the distribution's coder and path rules stay in force.
void PointImageMagickAtOurPolicy(const std::string& programDir) {
  const std::string folder = programDir + "/magick-config";
  struct stat st {};
  if (stat((folder + "/policy.xml").c_str(), &st) != 0) return;
  std::string value = folder;
  if (const char* old = getenv("MAGICK_CONFIGURE_PATH"); old && *old) value += ":" + std::string(old);
  setenv("MAGICK_CONFIGURE_PATH", value.c_str(), 1);
}

// Space left for ImageMagick's disk caches, which go to its temporary folder; 0 when unknown.
MagickCore::MagickSizeType FreeDiskSpace(const std::string& folder) {
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return 0;
  return static_cast<MagickCore::MagickSizeType>(fs.f_bavail) * fs.f_frsize;
}

// ImageMagick counts these resources for the whole process, shared by every engine object and
// worker: together the pixel caches in memory and mapped stay within half the physical memory,
// and those on disk within half the free space of the work folder.
void SetResourceLimits(const std::string& workDir) {
  using namespace MagickCore;
  // One thread per engine object: progress reports stay on the caller's thread and N workers
  // do not each start a team of OpenMP threads.
  SetMagickResourceLimit(ThreadResource, 1);
  const MagickSizeType memory = PhysicalMemory();
  SetMagickResourceLimit(MemoryResource, memory / 4);
  SetMagickResourceLimit(MapResource, memory / 4);
  SetMagickResourceLimit(AreaResource, 2000000000ULL);
  const char* tmp = getenv("TMPDIR");
  const std::string cacheFolder = !workDir.empty() ? workDir : tmp && *tmp ? tmp : "/tmp";
  const MagickSizeType freeSpace = FreeDiskSpace(cacheFolder);
  SetMagickResourceLimit(DiskResource, freeSpace == 0 ? 64 * kGiB : std::min<MagickSizeType>(64 * kGiB, freeSpace / 2));
}

void ApplyTemporaryPath(const std::string& workDir) {
  if (workDir.empty()) return;
  mkdir(workDir.c_str(), 0700);  // normally the program made it already
  MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
  MagickCore::SetImageRegistry(MagickCore::StringRegistryType, "temporary-path", workDir.c_str(),
                               exception);
  MagickCore::DestroyExceptionInfo(exception);
}

void InitMagickLocked(const std::string& programDir, const std::string& workDir) {
  if (g_magickReady) return;
  // Decoders hand over buffers of many megabytes (coded file, planes, rows). From the heap they
  // would stay resident after being freed, beside the next photo's pixels; mapped, they go
  // back to the system at once. glibc's own threshold climbs to 32 MiB after the first such
  // buffer, so it is fixed here.
  mallopt(M_MMAP_THRESHOLD, 2 << 20);
  PointImageMagickAtOurPolicy(programDir);
  Magick::InitializeMagick(programDir.empty() ? nullptr : (programDir + "/").c_str());
  SetResourceLimits(workDir);
  g_magickReady = true;
}

std::string UtcNow() {
  char text[32];
  const time_t now = time(nullptr);
  tm utc {};
  gmtime_r(&now, &utc);
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

bool InitEngine(const EngineFolders& folders) {
  std::string failure;
  {
    std::lock_guard lock(g_stateLock);
    g_folders = folders;
    try {
      InitMagickLocked(folders.programDir, folders.workDir);
      ApplyTemporaryPath(folders.workDir);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (failure.empty()) return true;
  AppendErrorLog("OnInitMagick", folders.programDir, failure);  // takes the state lock itself
  return false;
}

void EnsureEngineInitialised() {
  std::lock_guard lock(g_stateLock);
  InitMagickLocked(g_folders.programDir, g_folders.workDir);
}

void EndBatch() {
  // A batch of large photos leaves freed pixel caches in the heap; give them back.
  malloc_trim(0);
}

EngineFolders CurrentFolders() {
  std::lock_guard lock(g_stateLock);
  return g_folders;
}

void AppendErrorLog(const std::string& operation, const std::string& path, const std::string& text) noexcept try {
  const std::string logPath = CurrentFolders().errorLogPath;
  if (logPath.empty()) return;
  const std::string line = UtcNow() + "\t" + OneLine(operation) + "\t" + OneLine(path) + "\t" +
                           OneLine(text) + "\n";
  std::lock_guard lock(g_logLock);
  struct stat st {};
  if (stat(logPath.c_str(), &st) == 0 && st.st_size >= kErrorLogCap) {
    // Keep one older generation so the log never grows without bound.
    rename(logPath.c_str(), (logPath + ".old").c_str());
  }
  FILE* file = fopen(logPath.c_str(), "ab");
  if (!file) return;  // a log we cannot write must not turn into a conversion failure
  fwrite(line.data(), 1, line.size(), file);
  fclose(file);
} catch (...) {
  // No memory for the line: the failure itself still reaches the caller, only its log line is lost.
}

}  // namespace tkm
