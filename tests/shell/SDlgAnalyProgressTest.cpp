#include "shell/SDlgAnalyProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "ActingDialog.h"
#include "ShellTestEnv.h"
#include "conversion/CIBLLAnalyBridge.h"
#include "soui/SProgress.h"

namespace {

using namespace SOUI;


// An analysis of named paths on its own thread that does one file each time the test lets
// it, checking the cancel request before each file as the real one does.
class StepRunner : public IAnalyInterface {
 public:
  explicit StepRunner(std::vector<SStringW> paths) : m_paths(std::move(paths)) {}
  // A test that ends early may leave the thread waiting for a permit, and joining it would then
  // hang. The large allowance lets it run out first. joinable covers a runner that was never
  // started.
  ~StepRunner() {
    Allow(1000);
    if (m_thread.joinable()) m_thread.join();
  }
  uint64_t GetCount() override { return m_paths.size(); }
  // Called while the worker thread moves on, hence the atomic index. After the last file the index
  // equals the count and the path comes back empty.
  uint64_t GetCurrent(SStringW& path) override {
    const uint64_t index = m_index.load();
    if (index < m_paths.size()) path = m_paths[index];
    else path.Empty();
    return index;
  }
  int32_t GetStatus() override { return 0; }
  // Calls done once, from the worker thread, whether the files ran out or a cancel broke the loop.
  void Start(std::function<void()> done) override {
    m_thread = std::thread([this, done] {
      for (size_t i = 0; i < m_paths.size(); ++i) {
        // The request is looked at only between files. A file already begun still waits for its
        // permit and completes, even after Cancel.
        if (m_cancel.load()) break;
        m_index.store(i);
        in_hand.store(static_cast<int>(i) + 1);
        std::unique_lock<std::mutex> lock(m_lock);
        // Permits are counted, so one given before the thread gets here is not lost.
        m_cv.wait(lock, [this] { return m_allowed > 0; });
        --m_allowed;
        ++done_files;
        m_index.store(i + 1);
      }
      done();
    });
  }
  // Leaves the thread running and does not wake it; the flag is seen at the next file.
  void Cancel() override {
    ++cancels;
    m_cancel.store(true);
  }
  void Allow(int files) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_allowed += files;
    m_cv.notify_all();
  }
  std::atomic<int> cancels { 0 };
  std::atomic<int> done_files { 0 };
  std::atomic<int> in_hand { 0 };  // 1 + the position of the file the thread has begun

 private:
  std::vector<SStringW> m_paths;
  std::atomic<uint64_t> m_index { 0 };
  std::atomic<bool> m_cancel { false };
  std::mutex m_lock;
  std::condition_variable m_cv;
  int m_allowed = 0;
  std::thread m_thread;
};

// Adds a reader for the progress bar to the shared acting dialog.
class ActingDialog : public shelltest::ActingDialog<SDlgAnalyProgress> {
 public:
  using shelltest::ActingDialog<SDlgAnalyProgress>::ActingDialog;
  int Bar() { return FindChildByName2<SProgress>(L"progress_analy")->GetValue(); }
};

using AnalysisDialogTest = shelltest::ShellAppFixture;

// For 2 of 3 files with the third half done, 82 fits 66 plus 16, each part rounded down; a single
// division would give 83. A count of 0 gives 0 instead of dividing by zero. A path without a
// separator yields no file name.
TEST(AnalysisDialogMath, BarValueAndFileName) {
  const struct {
    uint64_t index, count;
    int32_t status;
    int value;
  } bars[] = {{3, 20, 0, 15}, {0, 1, 0, 0}, {1, 1, 0, 100}, {2, 3, 50, 82}, {0, 0, 0, 0}};
  for (const auto& b : bars)
    EXPECT_EQ(SDlgAnalyProgress::ProgressValue(b.index, b.count, b.status), b.value) << b.index << "/" << b.count;
  const struct {
    const wchar_t* path;
    const wchar_t* name;
  } names[] = {{L"/a/b/IMG_1.heic", L"IMG_1.heic"}, {L"IMG_1.heic", L""}, {L"/a/b/", L""}, {L"", L""}};
  for (const auto& n : names)
    EXPECT_EQ(SDlgAnalyProgress::FileNameOf(n.path).ToStdString(), std::wstring(n.name)) << n.path;
}

TEST_F(AnalysisDialogTest, ShowsTheFileInHandAndTheCountAndEndsWhenTheAnalysisHasStopped) {
  StepRunner runner({L"/p/first.heic", L"/p/second.png", L"/p/third.jpg"});
  ActingDialog dialog(&runner);
  dialog.action = [&](shelltest::ActingDialog<SDlgAnalyProgress>& base) {
    // The action is typed on the base class, but the object passed is the dialog declared above,
    // so the cast holds.
    auto& d = static_cast<ActingDialog&>(base);
    EXPECT_EQ(d.Text(L"txt_analyprogress"), L"0/3");
    EXPECT_EQ(d.Text(L"txt_filename"), L"first.heic");
    EXPECT_EQ(d.FindChildByName(L"txt_filename")->GetToolTipText().ToStdString(), L"first.heic");
    EXPECT_EQ(d.Bar(), 0);
    runner.Allow(1);
    while (runner.done_files.load() < 1) std::this_thread::yield();
    d.Refresh();  // what the one-second tick does
    EXPECT_EQ(d.Text(L"txt_analyprogress"), L"1/3");
    EXPECT_EQ(d.Text(L"txt_filename"), L"second.png");
    EXPECT_EQ(d.Bar(), 33);
    // The last two permits let the thread finish, and the dialog then ends with IDOK though no
    // button was pressed.
    runner.Allow(2);
  };
  EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
  EXPECT_EQ(runner.done_files.load(), 3);
  EXPECT_EQ(runner.cancels.load(), 0);
}

// Four files are queued and the close comes while the first is in hand. One cancel is counted and
// the window stays open. The single permit then completes that file, the loop sees the flag before
// the second, and the total is 1. The result is IDOK even though the user closed the dialog.
TEST_F(AnalysisDialogTest, EveryCloseOnlyCancelsAndTheDialogEndsAfterTheFileInHand) {
  const struct {
    const char* what;
    std::function<void(shelltest::ActingDialog<SDlgAnalyProgress>&)> close;
  } cases[] = {
      {"window close", [](shelltest::ActingDialog<SDlgAnalyProgress>& d) { ::SendMessageW(d.GetHwnd(), WM_CLOSE, 0, 0); }},
      {"close button", [](shelltest::ActingDialog<SDlgAnalyProgress>& d) { d.FindChildByName(L"btn_close")->FireCommand(); }},
  };
  for (const auto& c : cases) {
    StepRunner runner({L"/p/a.heic", L"/p/b.heic", L"/p/c.heic", L"/p/d.heic"});
    ActingDialog dialog(&runner);
    dialog.action = [&](shelltest::ActingDialog<SDlgAnalyProgress>& d) {
      while (runner.in_hand.load() < 1) std::this_thread::yield();  // the first file is in hand
      c.close(d);
      EXPECT_EQ(runner.cancels.load(), 1) << c.what;
      EXPECT_TRUE(::IsWindow(d.GetHwnd())) << c.what;  // still open: the file in hand goes on
      runner.Allow(1);
    };
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK) << c.what;
    EXPECT_EQ(runner.done_files.load(), 1) << c.what;
  }
}

}  // namespace
