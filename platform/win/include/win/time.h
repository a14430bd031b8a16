#pragma once
// Clocks, sleeping and thread/process ids.

#include "win/types.h"

// Wall-clock time with milliseconds, local (GetLocalTime) or UTC (GetSystemTime).
// wDayOfWeek counts from Sunday = 0.
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);

// Milliseconds of the monotonic clock (CLOCK_MONOTONIC); the 32-bit form wraps as on Windows.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Sleep(0) yields the rest of the time slice. Interrupted sleeps resume.
void Sleep(DWORD milliseconds);

// The kernel thread id (gettid): non-zero, unique among the live threads of the system.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
