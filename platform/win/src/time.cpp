/*
 * Supplies Windows clock, tick, sleep and id calls from POSIX ones. Calendar time uses the
 * real-time clock, ticks the monotonic one, so setting the clock does not disturb measured
 * intervals.
 */
#include "win/time.h"

#include <sched.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

void FillSystemTime(LPSYSTEMTIME out, const struct tm& tm, long nanoseconds) {
  // struct tm counts years from 1900 and months from 0: 125 and 0 become 2025 and 1.
  out->wYear = static_cast<WORD>(tm.tm_year + 1900);
  out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  out->wDay = static_cast<WORD>(tm.tm_mday);
  out->wHour = static_cast<WORD>(tm.tm_hour);
  out->wMinute = static_cast<WORD>(tm.tm_min);
  // A leap second shows as 59, SYSTEMTIME has no 60.
  out->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

template <typename Convert>
void CurrentTime(LPSYSTEMTIME out, Convert convert) {
  if (out == nullptr) return;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm tm {};
  // If the conversion fails, UTC is used instead of an all-zero date.
  if (convert(&now.tv_sec, &tm) == nullptr) gmtime_r(&now.tv_sec, &tm);
  FillSystemTime(out, tm, now.tv_nsec);
}

}  // namespace

void GetLocalTime(LPSYSTEMTIME time) { CurrentTime(time, localtime_r); }
void GetSystemTime(LPSYSTEMTIME time) { CurrentTime(time, gmtime_r); }

ULONGLONG GetTickCount64() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}

// Keeps the low 32 bits, so it wraps after about 49.7 days; unsigned subtraction of two values
// still gives the right interval across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  struct timespec left {};
  left.tv_sec = static_cast<time_t>(milliseconds / 1000);
  left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // nanosleep stores the remaining time in left, so a signal resumes the sleep without restarting
  // it.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

DWORD GetCurrentThreadId() {
  // Cached per thread, sparing a system call on each critical section entry.
  thread_local const DWORD id = static_cast<DWORD>(gettid());
  return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
