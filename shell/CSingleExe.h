#pragma once
// The single-instance guard: a named mutex marks the running instance; a later start finds
// the running instance's main window by class and title and raises it. One process-wide
// guard; its mutex handle stays open until the process ends.

#include <string>

#include "win/windows.h"

class CSingleExe {
 public:
  // What creating the mutex found.
  enum class Outcome { Failed, FirstInstance, OtherRunning };

  CSingleExe() = default;
  CSingleExe(std::wstring mutexName, std::wstring windowClass, std::wstring windowTitle);
  virtual ~CSingleExe();
  CSingleExe(const CSingleExe&) = delete;
  CSingleExe& operator=(const CSingleExe&) = delete;

  // True when this process is the first instance (the handle then stays open). Otherwise
  // false; with the raise flag set, the running instance's window is raised first.
  virtual bool Check();
  virtual bool CloseMutex();
  virtual bool Uninit();
  // Empties the mutex name and the class (the title stays), forgets the handle without
  // closing it and restores the raise flag and the wait time.
  virtual void Reset();
  virtual bool Close();

  // Closes an earlier handle, creates the mutex and keeps its handle: the three-way decision
  // that start-up branches on.
  Outcome OpenMutex();
  // Waits up to the wait time for the running window, then shows, restores, activates it and
  // puts it on top without moving or sizing it; nothing when it does not show up in time.
  void RaiseRunning();

  void SetMutexName(const wchar_t* name) { m_mutexName = name ? name : L""; }
  void SetWindowClass(const wchar_t* cls) { m_windowClass = cls ? cls : L""; }
  void SetWindowTitle(std::wstring title) { m_windowTitle = std::move(title); }
  const std::wstring& GetWindowClass() const { return m_windowClass; }
  std::wstring GetWindowTitle() const { return m_windowTitle; }
  HANDLE GetMutexHandle() const { return m_mutex; }
  bool GetRaise() const { return m_raise; }
  void SetRaise(bool raise) { m_raise = raise; }
  DWORD GetWaitTime() const { return m_waitMs; }
  void SetWaitTime(DWORD ms) { m_waitMs = ms; }

  // The process-wide guard, destroyed at process exit (which closes its handle).
  static CSingleExe& Instance();

 private:
  bool HoldsHandle() const { return m_mutex && m_mutex != INVALID_HANDLE_VALUE; }

  std::wstring m_mutexName;
  std::wstring m_windowClass;  // empty: any class
  std::wstring m_windowTitle;  // empty: any title
  HANDLE m_mutex { nullptr };
  bool m_raise { true };
  DWORD m_waitMs { 120000 };
};
