// Converts files to JPG (quality 90, 100 %) through CImgTaskQueue exactly as the conversion
// page drives it: a message-only owner window on this (UI) thread, one UM_ITEM_CONVERTED per
// file, the batch's end by UM_POOL_IDLE. Prints one JSON line: images per second, peak memory.
//
//   bench_batch_queue <threads> <output folder> <input files...>

#include "conversion/CConvertTask.h"
#include "conversion/CleanEngineTempFiles.h"
#include "conversion/CImgTaskQueue.h"
#include "conversion/ImgConvert.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Plain variables are enough here: the owner window belongs to the main thread, so OwnerProc runs
// there even for messages sent by workers.
int g_converted = 0;
int g_failed = 0;
bool g_idle = false;
CImgTaskQueue* g_queue = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == UM_ITEM_CONVERTED) {
    const auto result = TakeTaskResult(wp);
    (result->status == kImgConverted ? g_converted : g_failed)++;
    if (result->status != kImgConverted)
      std::fprintf(stderr, "failed: %ls: %ls\n", result->path.c_str(), result->errorText.c_str());
    return 1;
  }
  if (msg == UM_POOL_IDLE) {
    // An idle notice counts only once the queue has no conversion left; one that arrives while
    // work is still running is ignored and the main loop keeps waiting.
    if (g_queue && !g_queue->IsConvertBusy()) g_idle = true;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The high-water mark of the whole process, in KiB on Linux. It never falls, so reading it after
// the queue is gone still gives the batch's peak.
long PeakRssKiB() {
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::wstring Widen(const std::string& s) { return std::filesystem::path(s).wstring(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <threads> <output folder> <input files...>\n", argv[0]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  // atoi gives 0 for text that is no number, so "abc", "0" and "-3" all run with one thread.
  const int threads = std::max(1, std::atoi(argv[1]));
  const std::string outDir = argv[2];
  std::filesystem::create_directories(outDir);
  std::string work = outDir + "/work";
  std::filesystem::create_directories(work);
  // Drops the file name and its folder, then adds bin: /x/build/bench/tool gives /x/build/bin.
  std::string programDir = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/bin";
  if (!OnInitMagick(programDir.c_str(), work.c_str(), (work + "/Errorlog.txt").c_str())) {
    std::fprintf(stderr, "engine initialisation failed\n");
    return 1;
  }

  WNDCLASSEXW wc {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = L"BatchBenchOwner";
  RegisterClassExW(&wc);
  HWND owner = CreateWindowExW(0, L"BatchBenchOwner", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

  ImgParam param;
  param.format = L"JPG";
  param.quality = 90;
  param.resolution = 100;
  param.outputMode = kOutputToFolder;
  param.productSubfolder = false;
  param.outputDir = Widen(outDir).c_str();

  auto queue = std::make_unique<CImgTaskQueue>();
  // Set before any task is added, because OwnerProc drops idle notices while this is null and the
  // loop below would not end.
  g_queue = queue.get();
  queue->SetOwnerWindow(owner);
  queue->SetParam(&param);
  queue->SetThreadCount(threads);

  std::vector<std::shared_ptr<CIImage>> items;
  for (int i = 3; i < argc; ++i) items.push_back(std::make_shared<CIImage>(SOUI::SStringW(Widen(argv[i]).c_str())));

  // The items already exist, so the time covers queueing and converting but not building the list.
  auto start = std::chrono::steady_clock::now();
  for (auto& item : items) queue->AddConvertTask(item);
  // Workers wait for the answer to each result they send, and this thread answers only while it
  // pumps. A plain blocking wait here would stall them.
  while (!g_idle) {
    WinPumpMessages();
    Sleep(1);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The queue goes first, as its tasks use the engine and report to the window. The time is
  // already taken, so the teardown is not counted.
  queue.reset();
  OnOverMagick();
  CleanEngineTempFiles(Widen(work + "/"));
  DestroyWindow(owner);

  std::printf("{\"threads\": %d, \"images\": %d, \"failed\": %d, \"seconds\": %.3f, \"images_per_second\": %.3f, "
              "\"peak_rss_kib\": %ld}\n",
              threads, g_converted, g_failed, seconds, g_converted / seconds, PeakRssKiB());
  return g_failed == 0 ? 0 : 1;
}
