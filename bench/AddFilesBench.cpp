// Adds a folder of small photos as the program does: the folder scan, then the analysis of
// every pending file through the real engine on the analysis thread (the dialog's place is
// taken by a wait for the thread's end), then the listing. Prints one JSON line: the files,
// the seconds until all are listed (scan and analysis apart), and the peak memory per listed
// item.
//
//   bench_add_files [count]      (default 10000; the photos are made in a temporary folder)

#include "conversion/CIBLLAnalyBridge.h"
#include "conversion/ImgConvert.h"
#include "shell/CBLLMain.h"
#include "shell/ImageListController.h"
#include "shell/SDlgAnalyProgress.h"
#include "shell/ShellSystem.h"

#include <QApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace {

long PeakRssKiB() {
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  _setmaxstdio(8192);  // as the program's start-up: every listed item keeps its file open

  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("qpx-add-bench-" + std::to_string(getpid()));
  const fs::path photos = root / "photos";
  fs::create_directories(root / "work");
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  const std::string program = fs::canonical("/proc/self/exe").parent_path().parent_path().string() + "/bin";
  OnInitMagick(program.c_str(), (root / "work").c_str(), (root / "work" / "Errorlog.txt").c_str());

  // One 16 x 12 PNG made by the engine, copied into folders of 500.
  std::string ppm = "P6\n16 12\n255\n";
  for (int i = 0; i < 16 * 12; ++i) ppm += {char(i), char(255 - i), char(i * 3)};
  std::ofstream(root / "seed.ppm", std::ios::binary) << ppm;
  IImgConvert* engine = CrceateImgConvert();
  engine->LoadImage((root / "seed.ppm").c_str());
  engine->SetOutputFormat("PNG");
  std::ofstream(root / "seed.png").close();
  engine->SaveImage((root / "seed.png").c_str());
  ReleaseImgConvert(engine);
  for (int i = 0; i < count; ++i) {
    const fs::path folder = photos / ("f" + std::to_string(i / 500));
    fs::create_directories(folder);
    fs::copy_file(root / "seed.png", folder / ("IMG_" + std::to_string(i) + ".png"));
  }

  const long baseKiB = PeakRssKiB();
  ImageListController list;
  // The dialog's run: start the analysis and wait for its end.
  struct Waiting : ImageListController::Analysis {
    explicit Waiting(const std::vector<SOUI::SStringW>& paths) : bridge(paths) {
      bridge.Start([this] {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        cv.notify_all();
      });
      std::unique_lock<std::mutex> wait(lock);
      cv.wait(wait, [this] { return done; });
    }
    IAnalyInterface& Interface() override { return bridge; }
    void Collect(std::vector<std::shared_ptr<CIImage>>& items,
                 std::vector<std::pair<int32_t, SOUI::SStringW>>& errors) override {
      items = bridge.GetItems();
      errors = bridge.GetErrors();
    }
    CIBLLAnalyBridge bridge;
    std::mutex lock;
    std::condition_variable cv;
    bool done = false;
  };
  // No dialogs: the analysis runs to its end before it is collected.
  struct BenchSystem : ShellSystem {
    std::unique_ptr<ImageListController::Analysis> MakeAnalysis(const std::vector<SOUI::SStringW>& paths) override {
      return std::make_unique<Waiting>(paths);
    }
    void RunAnalysisDialog(SDlgAnalyProgress&) override {}
    void RunErrorDialog(SDlgErrorFile&, HWND) override {}
  } system;
  CBLLMain::SystemGuard guard(system);

  const auto start = std::chrono::steady_clock::now();
  ScanCounts counts;
  list.ScanFolder(photos.wstring(), counts);
  const double scan = Seconds(start);
  list.Analyse();
  const double total = Seconds(start);
  const long peakKiB = PeakRssKiB();
  const int64_t listed = list.ItemCount();
  std::printf(
      "{\"files\": %d, \"accepted\": %d, \"listed\": %lld, \"scan_s\": %.3f, \"until_listed_s\": %.3f, "
      "\"files_per_s\": %.0f, \"peak_rss_mib\": %.1f, \"peak_kib_per_item\": %.2f}\n",
      count, counts.accepted, static_cast<long long>(listed), scan, total, listed / total, peakKiB / 1024.0,
      listed ? static_cast<double>(peakKiB - baseKiB) / static_cast<double>(listed) : 0.0);
  fs::remove_all(root);
  return listed == count ? 0 : 1;
}
