/*
 * Runs CIBLLAnalyBridge over three small files with a fake engine in place of the real one and
 * checks what it reports. Each test installs a FakeEngineScope whose maker scripts the probe of
 * every engine made, starts the bridge, and blocks in Done until the completion callback has run.
 * Only then does it read items, errors and the current path. The cases are a failed probe, a
 * cancel from inside a probe, and probes that throw.
 */
#include "conversion/CIBLLAnalyBridge.h"

#include "conversion/support/FakeImgConvert.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

using qpxtest::FakeEngineScope;
using qpxtest::FakeImgConvert;

namespace {

// Waits for the completion callback, as the progress dialog does.
class Done {
 public:
  // The lambda holds a pointer to this Done, so it may be called only while the Done lives.
  // Notifying under the lock keeps the waiter from returning in the middle of the notify call.
  std::function<void()> Callback() {
    return [this] {
      std::lock_guard<std::mutex> guard(m_lock);
      ++m_calls;
      m_cv.notify_all();
    };
  }
  // Gives false after ten seconds without a callback, so a hung analysis fails the test. Because
  // the predicate looks at the count, a callback that came before Wait is seen as well.
  bool Wait() {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_calls > 0; });
  }
  int Calls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  int m_calls { 0 };
};

// Three files a.heic, b.heic, c.heic: the analysis opens each before the engine probes it.
std::vector<SOUI::SStringW> ThreeFiles(const qpxtest::TempDir& dir) {
  std::vector<SOUI::SStringW> paths;
  for (const char* name : {"a.heic", "b.heic", "c.heic"}) paths.emplace_back(qpxtest::Widen(dir.Write(name, "x")).c_str());
  return paths;
}

}  // namespace

TEST(AnalyBridge, ItemsAndErrorsFollowThePathOrder) {
  std::atomic<int> made { 0 };
  FakeEngineScope scope([&] {
    auto fake = std::make_unique<FakeImgConvert>();
    // The old value of the counter is tested: 0 for the first engine, 1 for the second. With one
    // engine per path, taken in order, that is b.heic.
    if (made++ == 1) fake->Script(FakeImgConvert::kProbe).result = false;  // the second path
    return fake;
  });
  qpxtest::TempDir dir;
  const std::vector<SOUI::SStringW> paths = ThreeFiles(dir);
  CIBLLAnalyBridge bridge(paths);
  EXPECT_EQ(bridge.GetCount(), 3u);
  Done done;
  bridge.Start(done.Callback());
  ASSERT_TRUE(done.Wait());

  // A failed path leaves no gap: items 0 and 1 are paths 0 and 2, so an item's index is not its
  // path's index.
  ASSERT_EQ(bridge.GetItems().size(), 2u);
  EXPECT_EQ(bridge.GetItems()[0]->path, paths[0]);
  EXPECT_EQ(bridge.GetItems()[1]->path, paths[2]);
  EXPECT_EQ(bridge.GetItems()[0]->dimensionText, L"4032*3024");
  EXPECT_EQ(bridge.GetItems()[0]->sizeText, L"1.50KB");
  ASSERT_EQ(bridge.GetErrors().size(), 1u);
  EXPECT_EQ(bridge.GetErrors()[0].first, 2);
  EXPECT_EQ(bridge.GetErrors()[0].second, paths[1]);

  SOUI::SStringW current = L"stale";
  EXPECT_EQ(bridge.GetCurrent(current), 3u);
  EXPECT_TRUE(current.IsEmpty()) << "nothing past the last path";
  EXPECT_EQ(bridge.GetStatus(), 0);
  EXPECT_EQ(done.Calls(), 1);
}

TEST(AnalyBridge, CancelDuringTheFirstFileFinishesItAndSkipsTheRest) {
  // The maker needs the bridge before it is built, so it goes through this pointer, which has to
  // be set before Start.
  CIBLLAnalyBridge* bridgePtr = nullptr;
  FakeEngineScope scope([&] {
    auto fake = std::make_unique<FakeImgConvert>();
    fake->Script(FakeImgConvert::kProbe).cancelHere = true;
    fake->SetCancelPoint([&] { bridgePtr->Cancel(); });
    return fake;
  });
  qpxtest::TempDir dir;
  const std::vector<SOUI::SStringW> paths = ThreeFiles(dir);
  CIBLLAnalyBridge bridge(paths);
  bridgePtr = &bridge;
  Done done;
  bridge.Start(done.Callback());
  ASSERT_TRUE(done.Wait());
  ASSERT_EQ(bridge.GetItems().size(), 1u);
  EXPECT_EQ(bridge.GetItems()[0]->path, paths[0]);
  EXPECT_TRUE(bridge.GetErrors().empty());
  EXPECT_EQ(done.Calls(), 1);
  SOUI::SStringW current;
  // The first file was finished and counted although the cancel came during its probe; the index
  // then rests on the second path, which was never probed.
  EXPECT_EQ(bridge.GetCurrent(current), 1u);
  EXPECT_EQ(current, paths[1]);
}

TEST(AnalyBridge, AProbeThatThrowsIsAnErrorAndTheRestGoOn) {
  std::atomic<int> made { 0 };
  FakeEngineScope scope([&] {
    auto fake = std::make_unique<FakeImgConvert>();
    const int n = made++;
    // Engine 0 throws a standard exception, engine 1 an int, engine 2 nothing, so catching
    // std::exception alone would not be enough to reach the third file.
    if (n < 2) {
      fake->Script(FakeImgConvert::kProbe).cancelHere = true;
      if (n == 0)
        fake->SetCancelPoint([] { throw std::runtime_error("probe blew up"); });
      else
        fake->SetCancelPoint([] { throw 42; });  // not a standard exception
    }
    return fake;
  });
  qpxtest::TempDir dir;
  const std::vector<SOUI::SStringW> paths = ThreeFiles(dir);
  CIBLLAnalyBridge bridge(paths);
  Done done;
  bridge.Start(done.Callback());
  ASSERT_TRUE(done.Wait());
  ASSERT_EQ(bridge.GetErrors().size(), 2u);
  EXPECT_EQ(bridge.GetErrors()[0], std::make_pair(2, paths[0]));
  EXPECT_EQ(bridge.GetErrors()[1], std::make_pair(2, paths[1]));
  ASSERT_EQ(bridge.GetItems().size(), 1u);
  EXPECT_EQ(bridge.GetItems()[0]->path, paths[2]);
  EXPECT_EQ(done.Calls(), 1);
  EXPECT_EQ(qpxtest::FakeEngineRegistry::Instance().LiveFakes(), 0u) << "every engine was released";
}
