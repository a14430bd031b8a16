// Converts files through the engine with N threads, the way the program's convert workers do,
// and prints throughput and memory as one JSON line. The format is the program's name for it
// (JPG when none is given), the quality the one the program passes (90 by default).
//
//   bench_engine_convert [--format PNG] [--quality 90] <threads> <output folder> <input files...>

#include <tkm/ImgConvertApi.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The number follows the six characters of "VmRSS:"; atol skips the blanks and stops before the
// unit, so "VmRSS:   51234 kB" gives 51234. Without such a line the result is 0.
long CurrentRssKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// A high-water mark that does not fall when memory is freed, unlike the current value above.
long PeakRssKib() {
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string ProgramDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink writes no terminating zero, so the length it returns sets the end of the string; a
  // failed call gives an empty path.
  std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
  const std::string dir = exe.substr(0, exe.find_last_of('/'));
  return dir.substr(0, dir.find_last_of('/')) + "/bin";  // build/bench -> build/bin
}

}  // namespace

int main(int argc, char** argv) {
  std::string format = "JPG";
  int quality = 90;
  int first = 1;
  for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
    if (std::strcmp(argv[first], "--format") == 0) format = argv[first + 1];
    else if (std::strcmp(argv[first], "--quality") == 0) quality = std::atoi(argv[first + 1]);
    else break;
  }
  if (argc - first < 3) {
    std::fprintf(stderr, "usage: %s [--format PNG] [--quality 90] <threads> <output folder> <input files...>\n", argv[0]);
    return 2;
  }
  const int threads = std::max(1, std::atoi(argv[first]));
  const std::string outDir = argv[first + 1];
  std::vector<std::string> inputs(argv + first + 2, argv + argc);
  std::string extension = format;
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string work = outDir + "/work";
  std::system(("mkdir -p '" + work + "'").c_str());
  OnInitMagick(ProgramDir().c_str(), work.c_str(), (work + "/Errorlog.txt").c_str());
  {
    // Warm the coders up so the baseline holds the libraries, not the first image.
    IImgConvert* engine = CrceateImgConvert();
    ReleaseImgConvert(engine);
  }
  const long baseline = CurrentRssKib();

  std::atomic<size_t> next { 0 };
  std::atomic<int> failures { 0 };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (size_t i = next++; i < inputs.size(); i = next++) {
        const std::string out = outDir + "/" + std::to_string(i) + "." + extension;
        IImgConvert* engine = CrceateImgConvert();
        const bool ok = engine->LoadImage(inputs[i].c_str()) && (engine->PrepareLoadedImage(), true) &&
                        engine->SetOutputFormat(format.c_str()) &&
                        engine->SetQuality(quality, format.c_str(), 0) &&
                        engine->SaveImage(out.c_str());
        if (!ok) {
          std::fprintf(stderr, "%s: %s\n", inputs[i].c_str(), engine->GetLastErrorText());
          ++failures;
        }
        ReleaseImgConvert(engine);
      }
    });
  }
  for (auto& t : pool) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long peak = PeakRssKib();
  std::printf("{\"images\": %zu, \"failures\": %d, \"seconds\": %.3f, \"images_per_second\": %.3f, "
              "\"baseline_kib\": %ld, \"peak_kib\": %ld, \"peak_per_worker_kib\": %.0f}\n",
              inputs.size(), failures.load(), seconds, inputs.size() / seconds, baseline, peak,
              static_cast<double>(peak - baseline) / threads);
  return failures.load() == 0 ? 0 : 1;
}
