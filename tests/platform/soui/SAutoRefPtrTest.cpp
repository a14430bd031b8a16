/*
 * Exercises intrusive reference counting, first through direct AddRef and Release calls and then
 * through the smart pointer that makes those calls on its owner's behalf. A small counted object
 * raises an external integer when constructed and lowers it when destroyed, so the tests can
 * observe deletion without touching freed memory.
 */
#include "soui/ObjRef.h"
#include "soui/SAutoRefPtr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct IThing : SOUI::IObjRef {
  virtual int Value() const = 0;
};

// Counts how many instances are alive, so leaks and double frees show.
class Thing : public SOUI::TObjRefImpl<IThing> {
 public:
  explicit Thing(int* alive) : alive_(alive) { ++*alive_; }
  ~Thing() override { --*alive_; }
  int Value() const override { return 42; }

 private:
  int* alive_;
};

}  // namespace

TEST(ObjRef, NewObjectHasOneReferenceAndLastReleaseDeletesIt) {
  int alive = 0;
  auto* thing = new Thing(&alive);
  EXPECT_EQ(thing->GetRefCount(), 1);
  EXPECT_EQ(thing->AddRef(), 2);
  EXPECT_EQ(thing->Release(), 1);
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(thing->Release(), 0);
  EXPECT_EQ(alive, 0);
}

// Each thread pairs its AddRef with a Release, so only the creator's reference may remain. A count
// that is not atomic could lose updates and end at another value.
TEST(ObjRef, CountsAcrossThreads) {
  int alive = 0;
  auto* thing = new Thing(&alive);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([thing] {
      for (int i = 0; i < 10000; ++i) {
        thing->AddRef();
        thing->Release();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(thing->GetRefCount(), 1);
  thing->Release();
  EXPECT_EQ(alive, 0);
}

TEST(SAutoRefPtr, AttachTakesOverAndRawPointerAddsAReference) {
  int alive = 0;
  {
    SOUI::SAutoRefPtr<IThing> owner;
    owner.Attach(new Thing(&alive));  // the creator's reference
    SOUI::SAutoRefPtr<IThing> second = owner.get();
    SOUI::SAutoRefPtr<IThing> third = second;
    // The move passes on third's reference without adding one: owner, second and moved account for
    // the count of 3 below.
    SOUI::SAutoRefPtr<IThing> moved = std::move(third);
    EXPECT_FALSE(third);
    EXPECT_EQ(moved->Value(), 42);
    EXPECT_EQ(static_cast<Thing*>(owner.get())->GetRefCount(), 3);
    second = second;  // self-assignment keeps the object
    EXPECT_EQ(second->Value(), 42);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(SAutoRefPtr, AddressOfReleasesForAFactoryAndDetachHandsOver) {
  int alive = 0;
  SOUI::SAutoRefPtr<IThing> p;
  p.Attach(new Thing(&alive));
  // Taking the address drops the held reference first, so the old object is gone before the slot
  // is overwritten.
  IThing** slot = &p;  // a factory is about to write a new object
  EXPECT_EQ(alive, 0);
  *slot = new Thing(&alive);
  EXPECT_EQ(alive, 1);
  IThing* raw = p.Detach();
  EXPECT_FALSE(p);
  EXPECT_EQ(alive, 1);
  raw->Release();
  EXPECT_EQ(alive, 0);
}
