/*
 * One atomic function pointer, shared process-wide, that threads may read while another sets it.
 */
#include "foundation/ThreadStart.h"

#include <atomic>

namespace {
std::atomic<ThreadStartHook> g_hook { nullptr };
}  // namespace

void SetThreadStartHook(ThreadStartHook hook) { g_hook.store(hook); }

void RunThreadStartHook() {
  if (ThreadStartHook hook = g_hook.load()) hook();
}
