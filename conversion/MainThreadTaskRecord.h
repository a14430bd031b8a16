#pragma once
// One call filed for the UI thread: what to call and with which three values.

#include "conversion/IMainThreadCall.h"

#include <cstdint>
#include <functional>
#include <memory>

using MainThreadFunction = std::function<int64_t(int32_t, int64_t, int64_t)>;

// Which of a record's two targets it calls.
enum class MainThreadCallKind : int32_t {
  Object = 0,    // `object`'s OnMainThreadCall
  Function = 1,  // `function`
};

class CMgrMainThreadTask;

struct MainThreadTaskRecord {
  CMgrMainThreadTask* owner { nullptr };
  MainThreadCallKind kind { MainThreadCallKind::Object };
  int32_t taskId { 0 };
  int32_t a { 0 };
  int64_t b { 0 };
  int64_t c { 0 };
  std::shared_ptr<IMainThreadCall> object;
  MainThreadFunction function;
  bool synchronous { false };

  static int64_t Invoke(const MainThreadTaskRecord& record);
};
