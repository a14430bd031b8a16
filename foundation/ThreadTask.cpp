/*
 * Wraps critical sections so that a release by a thread that is not the owner does nothing, and
 * retries a semaphore release while the count is full.
 */
#include "foundation/ThreadTask.h"

#include "win/error.h"
#include "win/time.h"

LPCRITICAL_SECTION CritSecInit(LPCRITICAL_SECTION section) {
  InitializeCriticalSection(section);
  return section;
}

void CritSecDelete(LPCRITICAL_SECTION section) { DeleteCriticalSection(section); }
void CritSecEnter(LPCRITICAL_SECTION section) { EnterCriticalSection(section); }
bool CritSecTryEnter(LPCRITICAL_SECTION section) { return TryEnterCriticalSection(section) != FALSE; }

void CritSecLeaveIfOwner(LPCRITICAL_SECTION section) {
  // A relaxed read is enough: only the calling thread can store its own id here, so another
  // thread's change cannot produce a false match.
  auto owner = reinterpret_cast<ULONG_PTR>(__atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED));
  if (owner != static_cast<ULONG_PTR>(GetCurrentThreadId())) return;
  LeaveCriticalSection(section);
}

ScopedCritSec::ScopedCritSec(LPCRITICAL_SECTION section, bool locked)
    : m_section(section), m_locked(locked) {
  if (m_locked) CritSecEnter(m_section);
}

ScopedCritSec::~ScopedCritSec() {
  if (m_locked) CritSecLeaveIfOwner(m_section);
}

bool ReleaseSemaphoreRetry(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  if (semaphore == nullptr) return false;
  while (!ReleaseSemaphore(semaphore, releaseCount, previousCount)) {
    // Only a full semaphore is worth waiting for; other errors end the loop at once.
    if (GetLastError() != ERROR_TOO_MANY_POSTS) return false;
    Sleep(20);
  }
  return true;
}

void ShowJoinOwnThreadError() {
  MessageBoxW(nullptr, L"thread id is same", L"err", MB_SYSTEMMODAL);
}
