// Cross-thread window messages as the conversion core uses them: workers send results to a
// message-only window on the UI thread and post notices to it. Prints one JSON line: sends
// and posts per second and the mean send round trip.
//
//   bench_window_messages [messages per worker] [workers]

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "win/windows.h"

namespace {

constexpr UINT kSend = WM_USER + 1;
constexpr UINT kPost = WM_USER + 2;
long g_posts = 0;
long g_expectedPosts = 0;

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kSend) return static_cast<LRESULT>(w + 1);
  if (msg == kPost && ++g_posts == g_expectedPosts) PostQuitMessage(0);
  return DefWindowProcW(h, msg, w, l);
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long perWorker = argc > 1 ? std::atol(argv[1]) : 20000;
  const int workers = argc > 2 ? std::atoi(argv[2]) : 4;
  QCoreApplication app(argc, argv);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = L"BenchWindow";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, L"BenchWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

  // Sends: each worker waits for every answer, as a convert task does.
  std::atomic<long> wrong{0};
  g_expectedPosts = static_cast<long>(workers);
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < workers; ++t) {
    threads.emplace_back([&, t] {
      for (long i = 0; i < perWorker; ++i)
        if (SendMessageW(hwnd, kSend, static_cast<WPARAM>(i), 0) != i + 1) ++wrong;
      PostMessageW(hwnd, kPost, static_cast<WPARAM>(t), 0);
    });
  }
  WinRunMessageLoop();
  auto t1 = std::chrono::steady_clock::now();
  for (auto& th : threads) th.join();

  // Posts: fire and forget, then the loop drains them.
  g_posts = 0;
  g_expectedPosts = perWorker * workers;
  threads.clear();
  auto t2 = std::chrono::steady_clock::now();
  for (int t = 0; t < workers; ++t) {
    threads.emplace_back([&] {
      for (long i = 0; i < perWorker; ++i) PostMessageW(hwnd, kPost, 0, 0);
    });
  }
  WinRunMessageLoop();
  auto t3 = std::chrono::steady_clock::now();
  for (auto& th : threads) th.join();

  const double sends = static_cast<double>(perWorker) * workers;
  std::printf("{\"workers\":%d,\"sends_per_s\":%.0f,\"send_round_trip_us\":%.2f,\"posts_per_s\":%.0f,\"wrong\":%ld}\n",
              workers, sends / Seconds(t0, t1), Seconds(t0, t1) * 1e6 / (sends / workers), sends / Seconds(t2, t3),
              wrong.load());
  DestroyWindow(hwnd);
  return wrong.load() == 0 ? 0 : 1;
}
