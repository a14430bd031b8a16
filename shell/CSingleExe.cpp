/*
 * Tells a first start from a later one by a named mutex and can bring the running window forward.
 * Check reduces the outcome to yes or no, while wWinMain calls OpenMutex and RaiseRunning itself.
 * The names and the wait time have to be set before either call.
 */
#include "shell/CSingleExe.h"

#include "foundation/WindowHelpers.h"

CSingleExe::CSingleExe(std::wstring mutexName, std::wstring windowClass, std::wstring windowTitle)
    : m_mutexName(std::move(mutexName)), m_windowClass(std::move(windowClass)), m_windowTitle(std::move(windowTitle)) {}

CSingleExe::~CSingleExe() {
  if (HoldsHandle()) CloseHandle(m_mutex);
  m_mutex = nullptr;
}

CSingleExe::Outcome CSingleExe::OpenMutex() {
  // An earlier handle of this object would keep the mutex alive, and a repeated call would then
  // report OtherRunning for its own process.
  Close();
  m_mutex = CreateMutexW(nullptr, FALSE, m_mutexName.c_str());
  if (!m_mutex) return Outcome::Failed;
  // CreateMutexW succeeds in both cases; only the last error tells them apart, so no other call
  // may come between.
  return GetLastError() == ERROR_ALREADY_EXISTS ? Outcome::OtherRunning : Outcome::FirstInstance;
}

bool CSingleExe::Check() {
  switch (OpenMutex()) {
    case Outcome::Failed: return false;
    case Outcome::FirstInstance: return true;
    case Outcome::OtherRunning: break;
  }
  if (m_raise) RaiseRunning();
  return false;
}

void CSingleExe::RaiseRunning() {
  HWND running = WaitForWindow(m_windowClass, m_windowTitle, m_waitMs);
  if (!running) return;
  BringWindowToFront(running);
  SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool CSingleExe::CloseMutex() {
  if (HoldsHandle()) CloseHandle(m_mutex);
  m_mutex = nullptr;
  return true;
}

bool CSingleExe::Uninit() {
  Close();
  return true;
}

void CSingleExe::Reset() {
  m_mutexName.clear();
  m_windowClass.clear();
  m_mutex = nullptr;
  m_raise = true;
  m_waitMs = 120000;
}

bool CSingleExe::Close() { return CloseMutex(); }

CSingleExe& CSingleExe::Instance() {
  static CSingleExe guard;
  return guard;
}
