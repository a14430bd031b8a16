/*
 * Feeds a conversion tally with results and reads back its counters, its failed paths and its
 * counts per extension.
 */
#include "shell/ConvertTally.h"

#include <gtest/gtest.h>

namespace {

TEST(ConvertTallyTest, ExtensionsAreCountedAsWrittenAndEveryResultRaisesTheCount) {
  ConvertTally tally;
  const struct {
    const wchar_t* path;
    int counted;
  } results[] = {
      {L"/p/a.JPG", 1}, {L"/p/b.jpg", 2}, {L"/p/c.jpg", 3}, {L"/p/noext", 4}, {L"/p.d/noext", 5}, {L"/p/x.heic", 6},
  };
  // The returned number counts calls, not extensions: both paths without one still raise it, to 4
  // and 5, while the map below accounts for only 1 + 2 + 1 = 4 of the 6 files.
  for (const auto& r : results) EXPECT_EQ(tally.CountExtension(r.path), r.counted) << r.path;
  const std::map<std::wstring, std::wstring> expected{{L"JPG", L"1"}, {L"jpg", L"2"}, {L"heic", L"1"}};
  EXPECT_EQ(tally.ExtensionCountsAsText(), expected);
}

TEST(ConvertTallyTest, SuccessesAndFailuresAreCountedAndResetEmptiesEverything) {
  ConvertTally tally;
  EXPECT_EQ(tally.AddSuccess(), 1);
  EXPECT_EQ(tally.AddSuccess(), 2);
  EXPECT_EQ(tally.AddFailure(L"/p/b.png"), 1);
  EXPECT_EQ(tally.AddFailure(L"/p/a.png"), 2);
  tally.CountExtension(L"/p/a.png");
  EXPECT_EQ(tally.SuccessCount(), 2);
  EXPECT_EQ(tally.FailureCount(), 2);
  // Failed paths keep the order in which they were added; they are not sorted.
  EXPECT_EQ(tally.FailedPaths(), (std::vector<std::wstring>{L"/p/b.png", L"/p/a.png"}));
  EXPECT_TRUE(tally.Reset());
  EXPECT_EQ(tally.SuccessCount(), 0);
  EXPECT_EQ(tally.FailureCount(), 0);
  EXPECT_EQ(tally.CountedCount(), 0);
  EXPECT_TRUE(tally.FailedPaths().empty());
  EXPECT_TRUE(tally.ExtensionCountsAsText().empty());
}

}  // namespace
