#pragma once
// Critical-section helpers that never release a section another thread holds, a semaphore
// release that waits while the semaphore is full, and threadtask: one callable run on a
// thread of its own, with stop flags its owner raises.

#include "foundation/ThreadStart.h"
#include "win/misc.h"
#include "win/sync.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

LPCRITICAL_SECTION CritSecInit(LPCRITICAL_SECTION section);
void CritSecDelete(LPCRITICAL_SECTION section);
void CritSecEnter(LPCRITICAL_SECTION section);
bool CritSecTryEnter(LPCRITICAL_SECTION section);
// Leaves only when the calling thread owns the section; otherwise does nothing.
void CritSecLeaveIfOwner(LPCRITICAL_SECTION section);

class ScopedCritSec {
 public:
  explicit ScopedCritSec(LPCRITICAL_SECTION section) : ScopedCritSec(section, true) {}
  // Enters only when locked is set; a store used by one thread keeps it off.
  ScopedCritSec(LPCRITICAL_SECTION section, bool locked);
  ~ScopedCritSec();
  ScopedCritSec(const ScopedCritSec&) = delete;
  ScopedCritSec& operator=(const ScopedCritSec&) = delete;

 private:
  LPCRITICAL_SECTION m_section;
  bool m_locked;
};

// While the semaphore is at its maximum, waits 20 ms and tries again, without limit.
bool ReleaseSemaphoreRetry(HANDLE semaphore, LONG releaseCount, LPLONG previousCount = nullptr);

// Shown when a task asks to join its own thread.
void ShowJoinOwnThreadError();

template <class R>
class threadtask {
 public:
  threadtask() = default;
  explicit threadtask(std::packaged_task<R()>&& task) : m_task(std::move(task)), m_future(m_task.get_future()) {}
  threadtask(const threadtask&) = delete;
  threadtask& operator=(const threadtask&) = delete;
  ~threadtask();

  // Joins any worker (without raising the stop flag), forgets the flag and the id, and takes
  // the new task.
  void set_task(std::packaged_task<R()>&& task);
  // The flag the task reads to end early; start lowers it, stop raises it. Atomic, because
  // the owner writes it while the worker reads it.
  void set_stop_flag(std::atomic<bool>* stopFlag) { m_stopFlag = stopFlag; }

  // True when the task runs on a new thread or has already finished; false without a task
  // (never given, or already handed to a worker) or when no thread could be started.
  bool start();
  // True when a worker was started and its result is ready.
  bool is_finished() const;
  void join();
  // Raises the stop flag, joins, drops the result, the flag and the id.
  void stop();
  // Joins and forgets the worker, its result, the flag and the id, without raising the flag.
  void reset();
  uint64_t get_thread_id() const { return m_threadId; }

 private:
  static uint64_t IdNumber(std::thread::id id);

  std::packaged_task<R()> m_task;
  std::future<R> m_future;
  std::thread m_thread;
  std::atomic<bool>* m_stopFlag = nullptr;  // the owner's; the worker reads it
  uint64_t m_threadId = 0;
};

template <class R>
uint64_t threadtask<R>::IdNumber(std::thread::id id) {
  std::ostringstream text;
  text << id;
  try {
    return std::stoull(text.str());
  } catch (const std::exception&) {
    return 0;  // not a number: reported as "no thread" by start
  }
}

template <class R>
bool threadtask<R>::is_finished() const {
  return m_threadId != 0 && m_future.valid() &&
         m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

template <class R>
bool threadtask<R>::start() {
  if (is_finished()) return true;
  if (!m_task.valid()) return false;
  if (m_stopFlag != nullptr) m_stopFlag->store(false);
  try {
    m_thread = std::thread([task = std::move(m_task)]() mutable {
      RunThreadStartHook();
      task();
    });
    m_threadId = IdNumber(m_thread.get_id());
    if (m_threadId == 0) throw std::runtime_error("threadtask<bool>::start");
  } catch (const std::exception&) {
    // The task is gone with the failed attempt; the caller sees false and may set a new one.
    return false;
  }
  return true;
}

template <class R>
void threadtask<R>::join() {
  if (!m_thread.joinable()) return;
  if (m_thread.get_id() == std::this_thread::get_id()) {
    ShowJoinOwnThreadError();
    return;
  }
  m_thread.join();
}

template <class R>
void threadtask<R>::reset() {
  join();
  m_future = std::future<R>();
  m_stopFlag = nullptr;
  m_threadId = 0;
}

template <class R>
void threadtask<R>::stop() {
  if (m_stopFlag != nullptr) m_stopFlag->exchange(true);
  reset();
}

template <class R>
void threadtask<R>::set_task(std::packaged_task<R()>&& task) {
  reset();
  m_task = std::move(task);
  m_future = m_task.get_future();
}

template <class R>
threadtask<R>::~threadtask() {
  stop();
  // Destroyed by its own worker: the thread is ending anyway, and a joinable thread object
  // would end the whole process.
  if (m_thread.joinable()) m_thread.detach();
}
