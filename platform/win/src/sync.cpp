/*
 * Provides waitable handles and critical sections on top of standard C++ and pthread primitives.
 * Handles are numbers in one process-wide table that maps them to shared objects; creating
 * registers an object, while waiting, releasing and closing look it up again. The lookup hands out
 * a shared pointer, so an object outlives a concurrent close until its last user is done. Critical
 * sections stay outside the table: they live in the caller's memory and pair a mutex with an owner
 * and a recursion count.
 */
#include "win/sync.h"

#include "kernel_object.h"
#include "win/error.h"
#include "win/time.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

namespace winlayer {

// The default for kinds of object that cannot be waited on; waitable ones override it.
DWORD KernelObject::Wait(DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

namespace {

struct HandleTable {
  std::mutex lock;  // guards everything below; taken alone
  std::unordered_map<UINT_PTR, std::shared_ptr<KernelObject>> objects;
  UINT_PTR next = 0x1000;  // multiples of 4, as Windows hands them out
};

// Built on first use, so other static initialisers can already register objects.
HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

HANDLE RegisterKernelObject(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  UINT_PTR value = table.next;
  // Values only move forward, 0x1000, 0x1004 and so on, so a closed handle does not soon come to
  // mean a newer object.
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

// Returns a shared owner, not a raw pointer: the caller may block in Wait after the table lock is
// released while another thread closes the handle.
std::shared_ptr<KernelObject> LookupKernelObject(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.objects.find(reinterpret_cast<UINT_PTR>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

bool CloseKernelObject(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<UINT_PTR>(handle));
    if (it != table.objects.end()) {
      // Moved out and erased under the lock, so of two threads closing the same handle just one
      // gets the object.
      object = std::move(it->second);
      table.objects.erase(it);
    }
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Outside the table lock: closing may take the object's own locks or do I/O.
  return object->OnClose();
}

}  // namespace winlayer

namespace {

using winlayer::KernelObject;

// A counter kept between 0 and maximum_. Wait takes one unit, Release adds some.
class Semaphore final : public KernelObject {
 public:
  Semaphore(LONG initial, LONG maximum) : count_(initial), maximum_(maximum) {}

  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> guard(lock_);
    // Tested again after each wakeup, which covers spurious wakeups and units already taken by
    // another waiter. With a timeout of 0 it is a plain poll.
    auto available = [this] { return count_ > 0; };
    if (milliseconds == INFINITE) {
      changed_.wait(guard, available);
    } else if (!changed_.wait_for(guard, std::chrono::milliseconds(milliseconds), available)) {
      return WAIT_TIMEOUT;
    }
    --count_;
    return WAIT_OBJECT_0;
  }

  bool Release(LONG releaseCount, LONG* previous) {
    std::lock_guard<std::mutex> guard(lock_);
    // Written as a subtraction so that a huge releaseCount cannot overflow. With maximum 5 and
    // count 3, releasing 3 fails because 3 > 2, and count_ stays 3.
    if (releaseCount > maximum_ - count_) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return false;
    }
    if (previous != nullptr) *previous = count_;
    count_ += releaseCount;
    // Several units may have arrived, so all waiters are woken; those that find none left sleep
    // on.
    changed_.notify_all();
    return true;
  }

 private:
  std::mutex lock_;  // guards count_
  std::condition_variable changed_;
  LONG count_;
  const LONG maximum_;
};

HANDLE CurrentThreadAsHandle() {
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
}

// Records the calling thread as the first-time owner of a section whose mutex it now holds.
void TakeOwnership(LPCRITICAL_SECTION section) {
  // Relaxed order is enough: a thread only needs to recognise its own id, which no other thread
  // stores. The mutex orders the data that the section protects.
  __atomic_store_n(&section->OwningThread, CurrentThreadAsHandle(), __ATOMIC_RELAXED);
  __atomic_store_n(&section->RecursionCount, 1, __ATOMIC_RELAXED);
  __atomic_store_n(&section->LockCount, 0, __ATOMIC_RELAXED);
}

bool OwnedByCaller(LPCRITICAL_SECTION section) {
  return __atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED) == CurrentThreadAsHandle();
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  section->DebugInfo = nullptr;
  // -1 means free, 0 held once, and each nested entry adds one. Threads blocked on the mutex are
  // not counted.
  section->LockCount = -1;
  section->RecursionCount = 0;
  section->OwningThread = nullptr;
  section->LockSemaphore = nullptr;
  section->SpinCount = 0;
  pthread_mutex_init(&section->Mutex, nullptr);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
  // Must come first, since it resets SpinCount to 0. The value is merely stored; entering does not
  // spin.
  InitializeCriticalSection(section);
  section->SpinCount = spinCount;
  return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(&section->Mutex); }

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  // The mutex is not recursive, so a nested entry must be caught before locking or the thread
  // would block on itself.
  if (OwnedByCaller(section)) {
    __atomic_add_fetch(&section->RecursionCount, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&section->LockCount, 1, __ATOMIC_RELAXED);
    return;
  }
  pthread_mutex_lock(&section->Mutex);
  TakeOwnership(section);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  if (OwnedByCaller(section)) {
    __atomic_add_fetch(&section->RecursionCount, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&section->LockCount, 1, __ATOMIC_RELAXED);
    return TRUE;
  }
  if (pthread_mutex_trylock(&section->Mutex) != 0) return FALSE;
  TakeOwnership(section);
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  if (!OwnedByCaller(section)) return;
  // After two entries LockCount is 1 and RecursionCount 2. The first leave makes them 0 and 1 and
  // keeps the mutex; the second makes them -1 and 0 and unlocks.
  __atomic_sub_fetch(&section->LockCount, 1, __ATOMIC_RELAXED);
  if (__atomic_sub_fetch(&section->RecursionCount, 1, __ATOMIC_RELAXED) > 0) return;
  // Cleared before unlocking; afterwards it could wipe out the id of the next owner.
  __atomic_store_n(&section->OwningThread, static_cast<HANDLE>(nullptr), __ATOMIC_RELAXED);
  pthread_mutex_unlock(&section->Mutex);
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
  if (name != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A caller that tests for ERROR_ALREADY_EXISTS after a successful create must not see a stale
  // code.
  SetLastError(ERROR_SUCCESS);
  return winlayer::RegisterKernelObject(std::make_shared<Semaphore>(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  auto object = winlayer::LookupKernelObjectAs<Semaphore>(semaphore);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Release checks just the upper limit, so a negative count has to be stopped here or it would
  // lower the semaphore.
  if (releaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return object->Release(releaseCount, previousCount) ? TRUE : FALSE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto object = winlayer::LookupKernelObject(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return object->Wait(milliseconds);
}

BOOL CloseHandle(HANDLE handle) { return winlayer::CloseKernelObject(handle) ? TRUE : FALSE; }
