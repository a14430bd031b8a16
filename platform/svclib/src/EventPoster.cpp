/*
 * Callers hand form bodies to Post, which queues them under m_lock and wakes the worker. Run takes
 * them from the front one at a time and lets Deliver perform the blocking transfer with the lock
 * released, so Post never waits for the network. Start must succeed before Post accepts anything.
 * Destruction sets m_stop, which ends the worker's wait and also aborts a running transfer through
 * libcurl's progress callback.
 */
#include "EventPoster.h"

#include "SvcText.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace svc {

namespace {

void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning the full size tells libcurl the reply was consumed; a smaller number would fail the
// transfer with a write error.
size_t DiscardReply(char*, size_t size, size_t count, void*) { return size * count; }

int AbortWhenStopping(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

}  // namespace

EventPoster::~EventPoster() {
  {
    // Changing m_stop under the lock keeps the worker from missing the wake-up between testing its
    // condition and going to sleep.
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = true;
    m_queue.clear();
  }
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
}

bool EventPoster::Start(const std::string& url) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_started) return true;
  if (!IsHttpUrl(url)) return false;
  GlobalInitOnce();
  // Set before the thread exists, so Deliver can read m_url without the lock.
  m_url = url;
  m_started = true;
  m_worker = std::thread([this] { Run(); });
  return true;
}

bool EventPoster::Post(std::string formBody) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_started || m_stop || m_queue.size() >= m_capacity) {
      ++m_dropped;
      return false;
    }
    m_queue.push_back(std::move(formBody));
  }
  m_wake.notify_one();
  return true;
}

bool EventPoster::WaitIdle(int timeoutMs) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_idle.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                         [this] { return m_queue.empty() && !m_busy; });
}

void EventPoster::Run() {
  for (;;) {
    std::string body;
    {
      std::unique_lock<std::mutex> guard(m_lock);
      m_busy = false;
      if (m_queue.empty()) m_idle.notify_all();
      m_wake.wait(guard, [this] { return m_stop || !m_queue.empty(); });
      if (m_stop) return;
      body = std::move(m_queue.front());
      m_queue.pop_front();
      // Set under the same lock as the pop; otherwise WaitIdle could see an empty queue and report
      // idle while this body is still unsent.
      m_busy = true;
    }
    // A lost event is not retried: the sink reports nothing back.
    if (Deliver(body)) ++m_delivered;
  }
}

bool EventPoster::Deliver(const std::string& body) {
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // libcurl keeps this pointer without copying the text, so body must outlive curl_easy_perform.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardReply);
  // The progress callback runs only with NOPROGRESS at 0.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenStopping);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_stop);
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // Redirects are not followed, so a 302 counts as undelivered, as does a 404.
  return code == CURLE_OK && status >= 200 && status < 300;
}

}  // namespace svc
