#include "shell/InternetCheck.h"

#include <future>
#include <memory>
#include <thread>

#include "win/windows.h"

bool CheckInternetConnection() {
  DWORD flags = 0;
  return ::InternetGetConnectedState(&flags, 0) != FALSE;
}

bool IsInternetConnectedWithin(std::function<bool()> check, std::chrono::milliseconds limit) {
  // A detached worker owns the promise: a late answer lands in a state nobody waits for,
  // never in a destroyed one, and the caller never waits for it past the limit.
  auto promise = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = promise->get_future();
  std::thread([promise, check = std::move(check)] {
    bool connected = false;
    try {
      connected = check();
    } catch (...) {
      connected = false;
    }
    promise->set_value(connected);
  }).detach();
  if (answer.wait_for(limit) != std::future_status::ready) return false;
  return answer.get();
}

bool IsInternetConnected() { return IsInternetConnectedWithin(&CheckInternetConnection, kInternetCheckLimit); }
