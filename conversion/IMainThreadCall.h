#pragma once
// An object that a main-thread task calls.

#include <cstdint>

// An object a task can call: its first virtual operation receives the task's three values.
class IMainThreadCall {
 public:
  virtual int64_t OnMainThreadCall(int32_t a, int64_t b, int64_t c) = 0;

 protected:
  ~IMainThreadCall() = default;
};
