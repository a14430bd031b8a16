// The conversion page under load, in the real program window (offscreen or under Xvfb).
// Built into the program folder (build/bin), beside the companions its start-up loads.
//
//   bench_convert_page refresh [ROWS] [TICKS]
//     ROWS listed rows (default 10000) while worker threads keep moving their progress; times
//     the 400 ms refresh (UM_REFRESH_TASKS and the repaint it causes). Goal: under 5 ms.
//   bench_convert_page batch THREADS OUTDIR FILE...
//     converts the files to JPG (quality 90, 100 %) through the business controller, as the
//     start button does; prints {"images_per_second", "peak_rss_kib"} as JSON.
//
// Not a test: nothing here runs under ctest.

#include <QApplication>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "conversion/ImgFormat.h"
#include "shell/CBLLMain.h"
#include "shell/EntryPoint.h"
#include "shell/PartManager.h"
#include "shell/SMsgMain.h"
#include "shell/ShellSystem.h"
#include "shell/ShellMessages.h"
#include "win/windows.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A start-up message box (a companion library not found, say) would wait for a click nobody
// can give offscreen: a benchmark that does not reach its main window, or does not end, stops
// with an error instead.
std::atomic<bool> g_windowReached { false };

void StartWatchdog(std::chrono::seconds toWindow, std::chrono::seconds toEnd) {
  std::thread([toWindow, toEnd] {
    const auto start = Clock::now();
    while (true) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const auto waited = Clock::now() - start;
      if (!g_windowReached && waited > toWindow) {
        std::fprintf(stderr, "bench_convert_page: no main window after %lld s (a start-up message box?)\n",
                     static_cast<long long>(toWindow.count()));
        std::_Exit(3);
      }
      if (waited > toEnd) {
        std::fprintf(stderr, "bench_convert_page: not done after %lld s\n", static_cast<long long>(toEnd.count()));
        std::_Exit(3);
      }
    }
  }).detach();
}

void Refresh(HWND main, int rows, int ticks) {
  CBLLMain* bll = CBLLMain::Instance();
  CIAdapterList* tasks = bll->List().GetListAdapter();
  for (int i = 0; i < rows; ++i) {
    wchar_t path[128];
    std::swprintf(path, 128, L"/home/user/Pictures/batch/IMG_%06d.HEIC", i);
    auto item = tasks->AddItem(path);
    item->sizeText = L"2.41MB";
    item->dimensionText = L"4032*3024";
    item->state = i % 5 == 0 ? CIImage::kConverted : CIImage::kQueued;
  }
  bll->SelectPart(kPageConvert);
  for (int i = 0; i < rows; ++i) bll->List().AppendProgress(tasks->GetAt(i)->progress);
  bll->SetRunCounts(rows, rows / 5);
  // Eight "workers" move the progress of the rows as a running batch does.
  std::atomic<bool> stop { false };
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w)
    workers.emplace_back([&, w] {
      int step = 0;
      while (!stop.load()) {
        for (int i = w; i < rows; i += 8) tasks->GetAt(i)->progress->store((step + i) % 101);
        ++step;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  std::vector<double> times;
  for (int t = 0; t < ticks; ++t) {
    const auto start = Clock::now();
    SendMessageW(main, UM_REFRESH_TASKS, 0, 0);
    WinPumpMessages();  // the repaint the refresh asked for
    times.push_back(Ms(Clock::now() - start));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop.store(true);
  for (auto& w : workers) w.join();
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double v : times) sum += v;
  std::printf("%d rows, %d refreshes: mean %.2f ms, median %.2f ms, p95 %.2f ms, max %.2f ms\n", rows, ticks,
              sum / times.size(), times[times.size() / 2], times[times.size() * 95 / 100], times.back());
}

void Batch(int threads, const std::string& outDir, const std::vector<std::string>& files) {
  CBLLMain* bll = CBLLMain::Instance();
  CIAdapterList* tasks = bll->List().GetListAdapter();
  for (const std::string& f : files) tasks->AddItem(SOUI::SStringW(QString::fromStdString(f).toStdWString().c_str()));
  bll->SelectPart(kPageConvert);
  ImgParam* p = bll->GetParam();
  p->outputMode = kOutputToFolder;
  p->outputDir = QString::fromStdString(outDir).toStdWString().c_str();
  p->productSubfolder = false;
  p->format = L"JPG";
  p->formatId = GetOutputFormatList()[IndexOfOutputFormat(L"JPG")].id;
  p->quality = 90;
  p->resolution = 100;
  p->threadCount = threads;
  const auto start = Clock::now();
  bll->ToggleConversion();
  while (bll->HasAll(CBLLMain::kBatchRun) || bll->List().HasWorkers(ImageListController::Pool::Either)) {
    WinPumpMessages();
    Sleep(1);
  }
  const double seconds = Ms(Clock::now() - start) / 1000.0;
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  int converted = 0;
  for (int i = 0; i < tasks->GetCount(); ++i) converted += tasks->GetAt(i)->state.load() == CIImage::kConverted;
  std::printf("{\"images_per_second\": %.4f, \"peak_rss_kib\": %ld, \"converted\": %d}\n", files.size() / seconds,
              usage.ru_maxrss, converted);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "refresh") && std::strcmp(argv[1], "batch")) ||
      (!std::strcmp(argv[1], "batch") && argc < 5)) {
    std::fprintf(stderr, "usage: bench_convert_page refresh [ROWS] [TICKS] | batch THREADS OUTDIR FILE...\n");
    return 2;
  }
  const std::string mode = argv[1];
  WinInitGuiEnvironment();
  QApplication qapp(argc, argv);
  StartWatchdog(std::chrono::seconds(60), std::chrono::seconds(1800));
  // The bench's work runs once the main window shows; the success dialog is left unopened and
  // the close question answered "确定".
  struct BenchSystem : ShellSystem {
    std::function<void()> work;
    int RunMainWindow(SOUI::SApplication& app) override {
      g_windowReached = true;
      QTimer::singleShot(800, work);
      return ShellSystem::RunMainWindow(app);
    }
    int RunSuccessDialog() override { return 2; }
    int AskClose(HWND) override { return 1; }
  } system;
  system.work = [&] {
    HWND main = FindWindowW(kMainWindowClass, kProductDisplayName);
    if (!main) std::fprintf(stderr, "bench_convert_page: the main window was not found\n");
    if (main) {
      if (mode == "refresh") Refresh(main, argc > 2 ? std::atoi(argv[2]) : 10000, argc > 3 ? std::atoi(argv[3]) : 200);
      else Batch(std::atoi(argv[2]), argv[3], std::vector<std::string>(argv + 4, argv + argc));
    }
    CBLLMain::Instance()->List().GetListAdapter()->Clear();
    PostMessageW(main, WM_CLOSE, 0, 0);
  };
  CBLLMain::SystemGuard guard(system);
  const int code = wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
  if (!g_windowReached) {
    // The single-instance check let a running program answer instead.
    std::fprintf(stderr, "bench_convert_page: the program did not start its window (another instance running?)\n");
    return 3;
  }
  return code;
}
