#pragma once
// Polls a condition every 5 ms until it holds or the time is up; returns the condition. For
// tests whose work runs on threads of its own, with no message loop to serve meanwhile (those
// use PumpUntil).

#include <chrono>
#include <thread>

namespace qpxtest {

template <typename Pred>
bool WaitFor(Pred pred, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

}  // namespace qpxtest
