#pragma once
// Message loops. Each running loop is on a per-thread stack; the input and posted messages of
// the thread go to the innermost running loop's filters first (newest filter first), and a
// filter that returns TRUE eats the message. The loop is Qt's event loop underneath.

#include <vector>

#include "soui/ObjRef.h"
#include "win/windows.h"

namespace SOUI {

struct IMessageFilter {
  virtual BOOL PreTranslateMessage(MSG* msg) = 0;
};

class SMessageLoop : public TObjRefImpl<IObjRef> {
 public:
  // The application's main loop is the thread's outermost loop: PostQuitMessage ends it and
  // its Quit posts the quit. Other loops (modal dialogs) end by Quit alone.
  explicit SMessageLoop(bool mainLoop = false) : m_mainLoop(mainLoop) {}
  ~SMessageLoop() override;
  BOOL AddMessageFilter(IMessageFilter* filter);
  BOOL RemoveMessageFilter(IMessageFilter* filter);
  virtual BOOL PreTranslateMessage(MSG* msg);

  // Runs until Quit (its code) or PostQuitMessage (the quit code).
  int Run();
  void Quit(int code = 0);
  BOOL IsRunning() const { return m_running; }

  // The innermost running loop of the calling thread, or null.
  static SMessageLoop* GetRunningLoop();

 private:
  std::vector<IMessageFilter*> m_filters;
  bool m_mainLoop;
  bool m_running = false;
  WinModalLoop* m_loop = nullptr;
  bool m_quitEarly = false;
  int m_quitCode = 0;
};

}  // namespace SOUI
