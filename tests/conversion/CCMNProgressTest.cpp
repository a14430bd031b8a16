/*
 * Feeds tagged done/total reports to a CCMNProgress observer and checks what reaches the shared
 * atomic percentage cell. A table of cases covers the mapping base + span * done / total, the tag
 * prefix filter and the rule that a report can raise the cell but not lower it. Further tests
 * cover a null cell, the cancel flag seen through the engine's interface, shared ownership of the
 * cell, and a report racing a completion on another thread.
 */
#include "conversion/CCMNProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

struct ProgressCase {
  const char* name;
  const char* filter;  // nullptr: no filter
  int32_t base;
  int32_t span;
  int32_t before;      // content of the cell before the report
  const char* tag;
  int32_t done;
  int32_t total;
  int32_t after;
};

// Integer arithmetic decides the last column: 40 + 25 * 1 / 3 is 40 + 8 = 48. The result is not
// clamped to the slice, so done 2 of total 1 gives 85 + 15 * 2 = 115.
const ProgressCase kCases[] = {
    {"FilterAcceptsLoadImage", "Load/", 0, 20, 0, "Load/Image", 1, 2, 10},
    {"FilterAcceptsBarePrefix", "Load/", 0, 20, 0, "Load/", 1, 1, 20},
    {"FilterIgnoresLoadX", "Load/", 0, 20, 0, "LoadX", 1, 1, 0},
    {"FilterIgnoresOtherStage", "Load/", 0, 20, 0, "Save/Image", 1, 1, 0},
    {"FilterIgnoresShortTag", "Load/", 0, 20, 0, "Loa", 1, 1, 0},
    {"HalfOfResizeSliceGivesThirty", "Resiz", 20, 20, 29, "Resize/Image", 1, 2, 30},
    {"ValueAtCellContentChangesNothing", "Resiz", 20, 20, 30, "Resize/Image", 1, 2, 30},
    {"ValueBelowCellContentChangesNothing", "Resiz", 20, 20, 50, "Resize/Image", 1, 2, 50},
    {"ZeroTotalChangesNothing", nullptr, 0, 100, 5, "Save/Image", 3, 0, 5},
    {"DoneBeyondTotalLeavesTheSlice", "Save/", 85, 15, 0, "Save/Image", 2, 1, 115},
    {"TruncatesTowardZero", nullptr, 40, 25, 0, "Dither/Image", 1, 3, 48},
    {"NoFilterAcceptsAnyTag", nullptr, 0, 100, 0, "Whatever", 1, 4, 25},
    {"NullTagFailsTheFilter", "Load/", 0, 20, 0, nullptr, 1, 1, 0},
};

TEST(CCMNProgressTest, MapsReportsOntoItsSlice) {
  for (const ProgressCase& c : kCases) {
    SCOPED_TRACE(c.name);
    auto cell = std::make_shared<std::atomic<int32_t>>(c.before);
    CCMNProgress observer(cell, std::make_shared<std::atomic<bool>>(false), 0);
    observer.SetRange(c.base, c.span);
    if (c.filter) observer.SetTagFilter(c.filter);
    // The answer is true for ignored tags and a zero total as well, so it does not tell whether
    // the cell moved.
    EXPECT_TRUE(observer.OnProgress(c.tag, c.done, c.total));
    EXPECT_EQ(cell->load(), c.after);
  }
}

TEST(CCMNProgressTest, ObserverWithoutCellAcceptsEveryReport) {
  CCMNProgress observer(nullptr, std::make_shared<std::atomic<bool>>(false), 1);
  observer.SetRange(85, 15);
  EXPECT_TRUE(observer.OnProgress("Save/Image", 1, 1));
  EXPECT_TRUE(observer.OnProgress(nullptr, 0, 0));
}

TEST(CCMNProgressTest, AnswersItsStageAndTheSharedCancelFlag) {
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  CCMNProgress observer(std::make_shared<std::atomic<int32_t>>(0), cancel, 4);
  IMonitorProgress& engineView = observer;
  EXPECT_EQ(engineView.GetStage(), 4);
  EXPECT_FALSE(engineView.IsCancelled());
  cancel->store(true);
  EXPECT_TRUE(engineView.IsCancelled());
  // Cancelling never turns into a stop request through the report's result.
  EXPECT_TRUE(engineView.OnProgress("Load/Image", 1, 2));
}

TEST(CCMNProgressTest, KeepsSharedCellsAlive) {
  std::weak_ptr<std::atomic<int32_t>> weakCell;
  std::unique_ptr<CCMNProgress> observer;
  {
    auto cell = std::make_shared<std::atomic<int32_t>>(0);
    weakCell = cell;
    observer = std::make_unique<CCMNProgress>(cell, std::make_shared<std::atomic<bool>>(false), 0);
  }
  EXPECT_FALSE(weakCell.expired());
  observer->OnProgress("Load/Image", 1, 1);
  // No SetRange was called, so the default slice is the whole 0 to 100 and a report of 1 of 1
  // gives 100.
  EXPECT_EQ(weakCell.lock()->load(), 100);
}

}  // namespace

TEST(CCMNProgressTest, AReportRacingACompletionNeverMovesTheCellBack) {
  // A stop completes the cell (100) from another thread while the engine still reports.
  for (int round = 0; round < 2000; ++round) {
    auto cell = std::make_shared<std::atomic<int32_t>>(0);
    CCMNProgress observer(cell, std::make_shared<std::atomic<bool>>(false), 0);
    std::atomic<bool> go { false };
    std::thread engine([&] {
      while (!go.load()) {
      }
      for (int32_t done = 1; done < 100; ++done) observer.OnProgress("Load/", done, 100);
    });
    go.store(true);
    // The delay grows with the round, so the store lands at different points among the 99 reports.
    // They reach 99 at most; any final value but 100 means a report overwrote the completion, as a
    // separate load, compare and store in the observer could.
    for (int spin = 0; spin < round * 2; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
    cell->store(100);
    engine.join();
    ASSERT_EQ(cell->load(), 100) << "round " << round;
  }
}
