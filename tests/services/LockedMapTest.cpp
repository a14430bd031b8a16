/*
 * Covers LockedMap's basic calls on one thread and its locked updates from several.
 */
#include "services/LockedMap.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(LockedMapTest, GetOrCreateAndSet) {
  LockedMap<std::wstring> map;
  // Reading a missing key creates it with an empty value.
  EXPECT_EQ(map.At(L"k"), L"");
  map.Set(L"k", L"v");
  EXPECT_EQ(map.Get().at(L"k"), L"v");
  EXPECT_FALSE(map.IsEmpty());
}

TEST(LockedMapTest, LockedAppendsFromManyThreadsAreAllKept) {
  LockedMap<std::vector<int>> map;
  // Locking goes on before any thread starts; 4 threads with 1000 appends each must then leave
  // 4000 elements.
  map.SetLocked(true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) map.Update(L"n", [&](std::vector<int>& list) { list.push_back(i); });
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(map.Get().at(L"n").size(), 4000u);
}

}  // namespace
