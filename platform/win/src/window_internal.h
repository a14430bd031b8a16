#pragma once
// Private state of the window layer: the handle table, window records and the per-thread
// message queues. Shared by window*.cpp, message*.cpp, gdi*.cpp, input*.cpp and ole*.cpp.

#include <QImage>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host_widget.h"
#include "win/message.h"
#include "win/window.h"

class QEventLoop;
class QWidget;
struct IDropTarget;

namespace winimpl {

struct ThreadQueue;

struct WindowClass {
  std::wstring name;
  ATOM atom = 0;
  WNDCLASSEXW wc{};
};

// A window of another process, known through the per-user window registry.
struct RemoteRef {
  int pid = 0;
  uint64_t remoteHandle = 0;
  std::string socketPath;
};

// One window. Fields marked (table) are guarded by TableMutex(); fields marked (thread) are
// touched only on the window's own thread.
struct Window {
  HWND hwnd = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<ThreadQueue> queue;
  std::shared_ptr<WindowClass> cls;
  std::unique_ptr<RemoteRef> remote;  // set for other processes' windows; fixed at creation

  std::atomic<bool> dead{false};
  bool destroying = false;  // (thread)

  WNDPROC proc = nullptr;     // (table)
  LONG_PTR userData = 0;      // (table)
  DWORD style = 0;            // (table)
  DWORD exStyle = 0;          // (table)
  LONG_PTR id = 0;            // (table)
  HINSTANCE instance = nullptr;  // (table)
  std::vector<unsigned char> extra;  // (table)
  std::wstring text;          // (table)
  HWND parent = nullptr;      // (table) WS_CHILD parent
  HWND owner = nullptr;       // (table) owner of a top-level window
  bool messageOnly = false;   // fixed at creation

  // State of a window without a widget (message-only, or no QApplication). (table)
  RECT rect{};
  bool visible = false;
  bool iconic = false;
  bool zoomed = false;
  bool enabled = true;  // (table) for every window; disabled windows get no input

  QPointer<HostWidget> widget;          // (thread)
  std::map<UINT_PTR, int> timers;       // (thread) window timer id -> Qt timer id
  IDropTarget* dropTarget = nullptr;    // (thread) registered by RegisterDragDrop
  HICON bigIcon = nullptr;              // (thread) WM_SETICON
  HICON smallIcon = nullptr;            // (thread)
  bool trackLeave = false;              // (thread) TrackMouseEvent(TME_LEAVE) pending
};

// A message sent from another thread, waiting to be served by the window's thread.
struct SentMessage {
  enum class State { Waiting, Running, Done, Abandoned };
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::shared_ptr<ThreadQueue> sender;
  State state = State::Waiting;  // SendMutex()
  LRESULT result = 0;            // SendMutex()
};

struct ThreadTimer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  TIMERPROC proc = nullptr;
};

// The message queue of one thread.
struct ThreadQueue {
  DWORD threadId = 0;

  // The Qt object living on the thread that receives posted events; null once the thread
  // has ended. Guarded by objectMutex so that no one posts to a deleted object.
  std::mutex objectMutex;
  QObject* dispatcher = nullptr;
  bool ended = false;

  // Sends from other threads, served in order by the loops and by this thread's own waits.
  std::deque<std::shared_ptr<SentMessage>> incoming;  // SendMutex()
  std::condition_variable wake;                       // with SendMutex()

  // (thread) fields.
  std::vector<std::pair<WinMessageFilter, void*>> filters;
  std::vector<QEventLoop*> loops;
  int runLoops = 0;  // how many of them are WinRunMessageLoop loops
  bool quitPending = false;
  int quitCode = 0;
  std::map<int, ThreadTimer> timers;  // Qt timer id -> timer
  UINT_PTR nextThreadTimerId = 0x7000;
  int inSend = 0;
  HWND focus = nullptr;
  HWND capture = nullptr;
};

std::mutex& TableMutex();
std::mutex& SendMutex();

// A fixed handle standing for the screen; never in the table.
inline const HWND kDesktop = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
bool IsTopLevel(const Window& w);
QWidget* WidgetOf(const Window& w);
// Runs on the window's thread only; others get FALSE and ERROR_ACCESS_DENIED, as a Windows
// program gets for calls that must come from the owning thread.
bool CheckThread(const Window& w);

DWORD CurrentThreadId();
std::shared_ptr<ThreadQueue> CurrentQueue();
// Creates the calling thread's dispatcher object (needs a Qt core application).
bool EnsureDispatcher(ThreadQueue& q);
// Queues a Qt event for the queue's thread; false (event deleted) when the thread is gone.
bool PostToQueue(ThreadQueue& q, QEvent* ev, int priority);

std::shared_ptr<Window> Find(HWND hwnd);   // live windows only
std::shared_ptr<Window> FindAny(HWND hwnd);  // dying ones too (until removed)
Window* FindLocked(HWND hwnd);  // as FindAny, for a caller that holds TableMutex()
bool IsLocal(const Window& w);
bool OnOwnThread(const Window& w);
std::vector<std::shared_ptr<Window>> AllWindows();  // in creation order
HWND NewHandle();
void AddWindow(const std::shared_ptr<Window>& w);
void RemoveWindow(HWND hwnd);
// Makes a table entry for a window of another process (or finds the existing one).
HWND RemoteHandle(const RemoteRef& ref, const std::wstring& cls, const std::wstring& title);

// Calls the window procedure of a live window on the current thread.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the message filters of the current thread, then the window procedure (for posted and
// input messages).
void DispatchQueued(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Fails every send still waiting for this window: it was never delivered.
void FailPendingSends(ThreadQueue& q, HWND hwnd);
// Kills every timer of the window (on its thread).
void KillWindowTimers(Window& w);

// Widgets (window_widget.cpp).
bool HaveGuiApp();
HostWidget* CreateHostWidget(const std::shared_ptr<Window>& w, const CREATESTRUCTW& cs);
void DestroyHostWidget(Window& w);
QWidget* AsQWidget(HostWidget* h);
// Reports geometry to the window procedure when it differs from what was last reported.
void ReportGeometry(HWND hwnd);
void UpdateWidgetFlags(Window& w);
void SetWidgetTitle(Window& w);
void SetAcceptDrops(Window& w, bool accept);
// The default handling of the messages that concern the widget (window_widget.cpp); false
// when the message is not one of them.
bool DefWidgetMessage(Window& w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// A dialog or message box is coming up: as Windows does, the thread's windows hear
// WM_CANCELMODE (drop-downs and menus close instead of staying drawn over it).
void CancelModes();
// The enabled modal popup of a disabled window (null when there is none), and bringing it
// to the front.
HWND EnabledPopupOf(HWND owner);
void BringPopupForward(HWND hwnd);
// Applies the procedure's WM_GETMINMAXINFO minimum to the widget.
void ApplyMinTrackSize(Window& w);

// Remote windows (window_remote.cpp).
void PublishWindow(const Window& w);
void UnpublishWindow(HWND hwnd);
std::vector<std::pair<RemoteRef, std::pair<std::wstring, std::wstring>>> ListRemoteWindows();
bool RemoteCall(const RemoteRef& ref, const std::string& command, std::string* reply);
// A yes/no question to another process's window: true only when it answered "1".
bool RemoteAnswersYes(const RemoteRef& ref, const std::string& command);
bool RemoteAlive(const RemoteRef& ref);

// Screens (gdi.cpp): the primary screen's size, 1920 x 1080 without a GUI application.
void ScreenSize(int* cx, int* cy);

// Drag-and-drop (ole.cpp).
void RevokeDropTargetOf(Window& w);

}  // namespace winimpl
