#pragma once
// Delivers usage events: one worker thread posts each queued form body to the events
// address with libcurl, in the order they were queued. The queue is bounded; an event that
// does not fit is dropped (usage events are not worth blocking the UI thread for).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace svc {

class EventPoster {
 public:
  static constexpr size_t kDefaultCapacity = 256;
  static constexpr long kConnectTimeoutMs = 5000;
  static constexpr long kTotalTimeoutMs = 15000;

  explicit EventPoster(size_t capacity = kDefaultCapacity) : m_capacity(capacity) {}
  // Stops the worker: a transfer in progress is aborted, queued events are dropped.
  ~EventPoster();
  EventPoster(const EventPoster&) = delete;
  EventPoster& operator=(const EventPoster&) = delete;

  // Starts the worker once, for an http or https address; false otherwise.
  bool Start(const std::string& url);
  // Queues one form body; false when dropped (not started or the queue is full).
  bool Post(std::string formBody);
  // Waits until the queue is empty and no transfer runs; false when the time ran out.
  bool WaitIdle(int timeoutMs);

  size_t Delivered() const { return m_delivered; }
  size_t Dropped() const { return m_dropped; }

 private:
  void Run();
  bool Deliver(const std::string& body);

  const size_t m_capacity;
  std::string m_url;  // written once by Start before the worker runs

  std::mutex m_lock;  // guards m_queue, m_busy, m_started
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<std::string> m_queue;
  bool m_busy { false };
  bool m_started { false };

  std::atomic<bool> m_stop { false };
  std::atomic<size_t> m_delivered { 0 };
  std::atomic<size_t> m_dropped { 0 };
  std::thread m_worker;
};

}  // namespace svc
