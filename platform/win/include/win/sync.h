#pragma once
// Critical sections, semaphores, waits and handle closing.
//
// Handles of kernel objects (semaphores here; files, pipes, mutexes and processes from the
// other areas) live in one table: values are never reused, so a stale handle fails with
// ERROR_INVALID_HANDLE instead of reaching a newer object. CloseHandle closes any of them.

#include "win/types.h"

#include <pthread.h>

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
// WAIT_TIMEOUT (258) is in win/error.h.

// SECURITY_ATTRIBUTES is in win/types.h.

// The Windows fields with their meaning: OwningThread holds the owner's thread id (as
// GetCurrentThreadId returns it, 0 when free) and RecursionCount its entry count.
// Both are written with atomic stores, so another thread may read them to ask "do I own it?"
// (read OwningThread with __atomic_load_n). LockCount is -1 when free. The mutex behind it
// follows the Windows fields.
typedef struct _RTL_CRITICAL_SECTION {
  PVOID DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
  pthread_mutex_t Mutex;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION, RTL_CRITICAL_SECTION;

// Recursive: the owner may enter again and must leave as often. A leave by a thread that does
// not own the section does nothing (on Windows it would corrupt the section).
void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

// Counting semaphore of this process. Named semaphores do not exist here: a name fails with
// ERROR_NOT_SUPPORTED. Bad counts fail with ERROR_INVALID_PARAMETER.
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                        LPCWSTR name);
// Fails with ERROR_TOO_MANY_POSTS, the count unchanged, when the release would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with ERROR_INVALID_HANDLE for a handle that is
// not a waitable object. Time-outs are measured on the monotonic clock.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Closes any handle of the table; FALSE with ERROR_INVALID_HANDLE for an unknown one.
// An object stays alive while a wait on it is in progress.
BOOL CloseHandle(HANDLE handle);
