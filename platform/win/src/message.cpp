// Sending, posting, timers and loops over Qt's per-thread event queues.

#include "win/message.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimerEvent>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "win/error.h"
#include "window_internal.h"

namespace winimpl {
namespace {

const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kSentType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kQuitType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Holds the window by handle, not by pointer, so that the dispatcher can look it up again on
// delivery.
struct PostedEvent : QEvent {
  PostedEvent(HWND h, UINT m, WPARAM w, LPARAM l) : QEvent(kPostedType), hwnd(h), msg(m), wParam(w), lParam(l) {}
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Carries no data: the message waits in the target queue's incoming list, and this event only
// wakes the thread to look there. One that finds the list already emptied does nothing.
struct SentEvent : QEvent {
  SentEvent() : QEvent(kSentType) {}
};

struct QuitEvent : QEvent {
  explicit QuitEvent(int c) : QEvent(kQuitType), code(c) {}
  int code;
};

void ServeIncoming(ThreadQueue& q);
// The cut to 32 bits makes the count wrap about every 49.7 days, so compare two values by unsigned
// subtraction.
DWORD TickMs() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
void HandleQuit(ThreadQueue& q, int code);

// Lives on its thread and receives that thread's posted messages, sends and timers.
class Dispatcher : public QObject {
 public:
  explicit Dispatcher(ThreadQueue* q) : queue_(q) {}

  bool event(QEvent* ev) override {
    const QEvent::Type t = ev->type();
    if (t == kPostedType) {
      auto* p = static_cast<PostedEvent*>(ev);
      // A message whose window is gone by now is dropped. One with a null window is a thread
      // message, which only the filters see.
      if (p->hwnd == nullptr || Find(p->hwnd)) DispatchQueued(p->hwnd, p->msg, p->wParam, p->lParam);
      return true;
    }
    if (t == kSentType) {
      ServeIncoming(*queue_);
      return true;
    }
    if (t == kQuitType) {
      HandleQuit(*queue_, static_cast<QuitEvent*>(ev)->code);
      return true;
    }
    return QObject::event(ev);
  }

 protected:
  void timerEvent(QTimerEvent* ev) override {
    auto it = queue_->timers.find(ev->timerId());
    if (it == queue_->timers.end()) return;
    // A copy, because the callback may kill or replace this very timer and so erase the map entry.
    const ThreadTimer t = it->second;
    if (t.hwnd && !Find(t.hwnd)) {
      killTimer(ev->timerId());
      queue_->timers.erase(it);
      return;
    }
    // A timer with a callback bypasses both the message filters and the window procedure.
    if (t.proc) {
      t.proc(t.hwnd, WM_TIMER, t.id, TickMs());
      return;
    }
    if (t.hwnd) DispatchQueued(t.hwnd, WM_TIMER, t.id, 0);
  }

 private:
  ThreadQueue* queue_;
};

// Ends the thread's queue when the thread ends: its windows die with it and no one can post
// to its dispatcher any more.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    {
      // PostToQueue takes the same mutex, so a poster on another thread either finds a living
      // dispatcher or sees that the queue has ended, never one that is half deleted.
      std::lock_guard<std::mutex> lock(queue->objectMutex);
      queue->ended = true;
      delete queue->dispatcher;
      queue->dispatcher = nullptr;
    }
    for (auto& w : AllWindows()) {
      if (w->queue == queue) {
        w->dead = true;
        RemoveWindow(w->hwnd);
        // Wakes the threads still blocked in SendAcross on this window, so that their calls fail
        // now and not at their next periodic check.
        FailPendingSends(*queue, w->hwnd);
      }
    }
  }
};

thread_local QueueHolder t_holder;

// Only an open message takes a result, so one already marked Abandoned stays so. The sender is
// notified in any case and judges by the state.
void Finish(SentMessage& sm, LRESULT result) {
  // SendMutex() held.
  if (sm.state == SentMessage::State::Running || sm.state == SentMessage::State::Waiting) {
    sm.state = SentMessage::State::Done;
    sm.result = result;
  }
  if (sm.sender) sm.sender->wake.notify_all();
}

// SendMutex() held. The message was never handled: the sender's call fails.
void Fail(SentMessage& sm) {
  if (sm.state == SentMessage::State::Waiting || sm.state == SentMessage::State::Running)
    sm.state = SentMessage::State::Abandoned;
  if (sm.sender) sm.sender->wake.notify_all();
}

// Handles sends one at a time until none is left. Moving a message from Waiting to Running under
// SendMutex claims it: from then on the sender no longer gives up on it. Abandoned entries are
// simply popped and skipped. The window procedure runs without the mutex, since it may send
// messages itself and SendMutex is not recursive.
void ServeIncoming(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard<std::mutex> lock(SendMutex());
      while (!q.incoming.empty() && !sm) {
        auto front = q.incoming.front();
        q.incoming.pop_front();
        if (front->state == SentMessage::State::Waiting) {
          front->state = SentMessage::State::Running;
          sm = front;
        }
      }
    }
    if (!sm) return;
    if (!Find(sm->hwnd)) {
      // Died after the sender queued it: not delivered, so the sender may dispose of what it sent.
      std::lock_guard<std::mutex> lock(SendMutex());
      Fail(*sm);
      continue;
    }
    // A counter and not a flag, because a handler that sends or runs a loop can end up serving
    // another send inside this one. InSendMessage reads it.
    ++q.inSend;
    LRESULT result = CallProc(sm->hwnd, sm->msg, sm->wParam, sm->lParam);
    --q.inSend;
    std::lock_guard<std::mutex> lock(SendMutex());
    Finish(*sm, result);
  }
}

// Runs on the queue's own thread. It ends every nested loop at once and leaves quitPending set, so
// that each loop, as it returns, still sees the quit.
void HandleQuit(ThreadQueue& q, int code) {
  q.quitPending = true;
  q.quitCode = code;
  for (QEventLoop* loop : q.loops) loop->exit(code);
  // A Qt loop of someone else's (the application's own exec) ends too, as WM_QUIT would end
  // the program's GetMessage loop.
  if (q.loops.empty() && QCoreApplication::instance() &&
      QThread::currentThread() == QCoreApplication::instance()->thread() &&
      QThread::currentThread()->loopLevel() > 0) {
    // The quit is passed straight to Qt here, so a flag left behind would wrongly end the next
    // loop started on this thread.
    q.quitPending = false;
    QCoreApplication::exit(code);
  }
}

// A cross-thread send: queue it for the window's thread and wait, serving sends to this
// thread meanwhile. Returns false when the window died or the time ran out.
bool SendAcross(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam,
                int64_t timeoutMs, LRESULT* result) {
  auto me = CurrentQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = w->hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  // Gives Finish and Fail the condition variable to notify; the shared pointer keeps the sender's
  // queue alive until then.
  sm->sender = me;
  {
    std::lock_guard<std::mutex> lock(SendMutex());
    // Must come before the wake event is posted, or the target could handle that event, find
    // nothing and leave the message unserved.
    w->queue->incoming.push_back(sm);
  }
  // One wake event per send, so a loop nested inside the handler of an earlier send still
  // serves this one.
  if (!PostToQueue(*w->queue, new SentEvent, Qt::HighEventPriority)) {
    std::lock_guard<std::mutex> lock(SendMutex());
    // The entry is still in the incoming list; this state makes ServeIncoming and FailPendingSends
    // pass over it.
    sm->state = SentMessage::State::Abandoned;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  std::unique_lock<std::mutex> lock(SendMutex());
  for (;;) {
    // Tested before the time limit, so a result that arrives at the last moment still counts.
    if (sm->state == SentMessage::State::Done) {
      *result = sm->result;
      return true;
    }
    if (sm->state == SentMessage::State::Abandoned) {  // the window died unserved
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    // Two threads sending to each other would otherwise wait forever. The lock is released because
    // ServeIncoming takes the same mutex.
    if (!me->incoming.empty()) {
      lock.unlock();
      ServeIncoming(*me);
      lock.lock();
      continue;
    }
    if (sm->state == SentMessage::State::Running) {
      // Being handled: the handler may still use what wParam and lParam point to (nothing is
      // copied across threads here), so the sender waits for it past a time-out or the
      // window's end.
      me->wake.wait_for(lock, std::chrono::milliseconds(50));
      continue;
    }
    if (w->dead) {
      sm->state = SentMessage::State::Abandoned;
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    int64_t wait = 50;  // also re-checks the window now and then
    // A negative limit means wait without end. With 120 ms the waits are at most 50, 50 and 20 ms,
    // then nothing is left and the send is abandoned. A limit of 0 gives up here at once unless
    // the message has already been taken up.
    if (timeoutMs >= 0) {
      const int64_t left = timeoutMs - clock.elapsed();
      if (left <= 0) {
        sm->state = SentMessage::State::Abandoned;
        SetLastError(ERROR_TIMEOUT);
        return false;
      }
      wait = std::min(wait, left);
    }
    me->wake.wait_for(lock, std::chrono::milliseconds(wait));
  }
}

// The ok flag tells a real result of 0 from a failed send. Only a window of another thread in this
// process goes through SendAcross, so the time limit has no effect on the other paths.
LRESULT SendImpl(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int64_t timeoutMs, bool* ok) {
  *ok = false;
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->remote) {
    // Other processes answer only what the single-instance hand-over needs.
    std::string reply;
    // The low four bits of a WM_SYSCOMMAND wParam belong to the system and must be masked off
    // before comparing.
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) {
      *ok = RemoteCall(*w->remote, "restore", &reply);
      return 0;
    }
    if (msg == WM_GETTEXT && lParam && wParam > 0) {
      int n = GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
      *ok = true;
      return n;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // On its own thread the procedure is called directly, ahead of anything still posted; queueing
  // and waiting here would block the very thread that has to answer.
  if (OnOwnThread(*w)) {
    *ok = true;
    return CallProc(hwnd, msg, wParam, lParam);
  }
  LRESULT result = 0;
  *ok = SendAcross(w, msg, wParam, lParam, timeoutMs, &result);
  return *ok ? result : 0;
}

}  // namespace

DWORD CurrentThreadId() {
  static thread_local DWORD tid = static_cast<DWORD>(syscall(SYS_gettid));
  return tid;
}

// Creates the queue on a thread's first use. Windows and sent messages share ownership, so the
// structure can outlive its thread; the ended flag then tells posters that nobody is serving it.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_holder.queue) {
    t_holder.queue = std::make_shared<ThreadQueue>();
    t_holder.queue->threadId = CurrentThreadId();
  }
  return t_holder.queue;
}

// Call it only on the queue's own thread: a QObject belongs to the thread that creates it, and its
// events and timers are delivered there. It fails while no QCoreApplication exists.
bool EnsureDispatcher(ThreadQueue& q) {
  std::lock_guard<std::mutex> lock(q.objectMutex);
  if (q.dispatcher) return true;
  if (!QCoreApplication::instance()) return false;
  q.dispatcher = new Dispatcher(&q);
  return true;
}

// Takes ownership of ev: Qt deletes it after delivery, or it is deleted here on failure. The lock
// is held across postEvent so that the dispatcher cannot be destroyed in between. Any thread may
// call this.
bool PostToQueue(ThreadQueue& q, QEvent* ev, int priority) {
  std::lock_guard<std::mutex> lock(q.objectMutex);
  if (!q.dispatcher || q.ended) {
    delete ev;
    return false;
  }
  QCoreApplication::postEvent(q.dispatcher, ev, priority);
  return true;
}

void DispatchQueued(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto q = CurrentQueue();
  MSG m{hwnd, msg, wParam, lParam, 0, {0, 0}};
  // Copy: a filter may remove itself.
  auto filters = q->filters;
  // The filter added last is asked first, and a nonzero answer swallows the message. Filters get a
  // pointer to m, so their changes to it reach later filters and the window procedure.
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    if (it->first(&m, it->second)) return;
  }
  if (m.hwnd) CallProc(m.hwnd, m.message, m.wParam, m.lParam);
}

void FailPendingSends(ThreadQueue& q, HWND hwnd) {
  std::lock_guard<std::mutex> lock(SendMutex());
  for (auto& sm : q.incoming) {
    // A Running message is left alone, because its handler is still at work and Finish will report
    // the result.
    if (sm->hwnd == hwnd && sm->state == SentMessage::State::Waiting) Fail(*sm);
  }
}

// Each timer is recorded twice, by the caller's id in the window and by Qt's id in the queue, and
// both entries must go. Without a dispatcher the Qt timers are already gone.
void KillWindowTimers(Window& w) {
  auto q = w.queue;
  std::lock_guard<std::mutex> lock(q->objectMutex);
  for (auto& [id, qtId] : w.timers) {
    if (q->dispatcher) q->dispatcher->killTimer(qtId);
    q->timers.erase(qtId);
  }
  w.timers.clear();
}

}  // namespace winimpl

using namespace winimpl;

// The -1 switches off the time limit in SendAcross.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool ok = false;
  return SendImpl(hwnd, msg, wParam, lParam, -1, &ok);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, PDWORD_PTR result) {
  bool ok = false;
  LRESULT r = SendImpl(hwnd, msg, wParam, lParam, static_cast<int64_t>(timeout), &ok);
  // The result is written on failure too, as 0; the return value alone tells whether the send
  // succeeded.
  if (result) *result = ok ? static_cast<DWORD_PTR>(r) : 0;
  return ok ? 1 : 0;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd == nullptr) {
    q = CurrentQueue();
    // The calling thread may create its own dispatcher here. For another thread's window that is
    // not possible, so posting fails until that thread has one.
    if (!EnsureDispatcher(*q)) {
      SetLastError(ERROR_INVALID_FUNCTION);
      return FALSE;
    }
  } else {
    auto w = Find(hwnd);
    if (!w || w->remote) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    q = w->queue;
  }
  if (!PostToQueue(*q, new PostedEvent(hwnd, msg, wParam, lParam), Qt::NormalEventPriority)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  // Low priority lets messages posted earlier at normal priority be handled before the quit. If no
  // event can be posted, the flags alone record it for a loop started later.
  if (EnsureDispatcher(*q) && PostToQueue(*q, new QuitEvent(exitCode), Qt::LowEventPriority)) return;
  q->quitPending = true;
  q->quitCode = exitCode;
}

BOOL InSendMessage() { return CurrentQueue()->inSend > 0 ? TRUE : FALSE; }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  auto q = CurrentQueue();
  std::shared_ptr<Window> w;
  if (hwnd) {
    w = Find(hwnd);
    if (!w || w->remote) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Qt timers can be started and stopped only on the thread of their object, here the
    // dispatcher.
    if (!OnOwnThread(*w)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  if (!EnsureDispatcher(*q)) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return 0;
  }
  // Windows raises periods below 10 ms to 10 ms.
  const int period = static_cast<int>(std::max<UINT>(elapseMs, 10));
  std::lock_guard<std::mutex> lock(q->objectMutex);
  // For a timer without a window the id matters only if such a timer is already running: it is
  // then replaced and keeps its number. Otherwise the requested id is ignored and the next counter
  // value is returned.
  if (!hwnd) {
    UINT_PTR newId = id;
    bool exists = false;
    for (auto& [qtId, t] : q->timers) {
      if (!t.hwnd && t.id == id) {
        q->dispatcher->killTimer(qtId);
        q->timers.erase(qtId);
        exists = true;
        // The erase has invalidated both t and the loop's iterator, so the loop must not go on.
        break;
      }
    }
    if (!exists) newId = ++q->nextThreadTimerId;
    const int qtId = q->dispatcher->startTimer(period, Qt::PreciseTimer);
    if (!qtId) return 0;
    q->timers[qtId] = ThreadTimer{nullptr, newId, proc};
    return newId;
  }
  // Setting an id that the window already uses replaces the old timer, period and callback
  // included.
  auto old = w->timers.find(id);
  if (old != w->timers.end()) {
    q->dispatcher->killTimer(old->second);
    q->timers.erase(old->second);
    w->timers.erase(old);
  }
  const int qtId = q->dispatcher->startTimer(period, Qt::PreciseTimer);
  if (!qtId) return 0;
  q->timers[qtId] = ThreadTimer{hwnd, id, proc};
  w->timers[id] = qtId;
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->objectMutex);
  if (!q->dispatcher) return FALSE;
  if (!hwnd) {
    for (auto& [qtId, t] : q->timers) {
      if (!t.hwnd && t.id == id) {
        q->dispatcher->killTimer(qtId);
        q->timers.erase(qtId);
        // Leaves at once, since the erase has invalidated the loop's iterator.
        return TRUE;
      }
    }
    return FALSE;
  }
  auto w = FindAny(hwnd);
  if (!w || !OnOwnThread(*w)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto it = w->timers.find(id);
  if (it == w->timers.end()) return FALSE;
  q->dispatcher->killTimer(it->second);
  q->timers.erase(it->second);
  w->timers.erase(it);
  return TRUE;
}

int WinRunMessageLoop() {
  auto q = CurrentQueue();
  if (!EnsureDispatcher(*q)) return 0;
  // The quit came before this loop started, so it returns without handling any event.
  if (q->quitPending) {
    if (q->runLoops == 0) q->quitPending = false;
    return q->quitCode;
  }
  QEventLoop loop;
  q->loops.push_back(&loop);
  ++q->runLoops;
  int code = loop.exec();
  --q->runLoops;
  // The loop object is local, and HandleQuit calls exit on every listed loop, so it must leave the
  // list before this function returns.
  q->loops.erase(std::find(q->loops.begin(), q->loops.end(), &loop));
  if (q->quitPending) {
    code = q->quitCode;
    // Only the outermost loop consumes the quit. With two nested loops the inner one leaves
    // runLoops at 1 and keeps the flag, and the outer one brings it to 0 and clears it.
    if (q->runLoops == 0) q->quitPending = false;
  }
  return code;
}

WinModalLoop::WinModalLoop() = default;
WinModalLoop::~WinModalLoop() = default;

// Unlike WinRunMessageLoop it never clears quitPending and does not count in runLoops, so a quit
// that ends a modal loop goes on to end the message loop around it.
int WinModalLoop::Run() {
  auto q = CurrentQueue();
  if (exitRequested_) return exitCode_;
  if (!EnsureDispatcher(*q)) return 0;
  if (q->quitPending) return q->quitCode;
  QEventLoop loop;
  loop_ = &loop;
  running_ = true;
  q->loops.push_back(&loop);
  int code = loop.exec();
  q->loops.erase(std::find(q->loops.begin(), q->loops.end(), &loop));
  running_ = false;
  loop_ = nullptr;
  // An explicit Exit wins over a quit that arrived while the loop was running.
  if (exitRequested_) return exitCode_;
  return q->quitPending ? q->quitCode : code;
}

// The request is stored first, so an Exit made before Run makes Run return this code at once.
void WinModalLoop::Exit(int code) {
  exitRequested_ = true;
  exitCode_ = code;
  if (loop_) static_cast<QEventLoop*>(loop_)->exit(code);
}

BOOL WinQuitPending() { return CurrentQueue()->quitPending ? TRUE : FALSE; }

// Handles what is ready and returns without waiting for more. A quit met here only sets
// quitPending when no loop is running.
void WinPumpMessages() {
  auto q = CurrentQueue();
  if (!EnsureDispatcher(*q)) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WinAddMessageFilter(WinMessageFilter filter, void* context) {
  CurrentQueue()->filters.emplace_back(filter, context);
}

// Function and context must both match, and a pair added twice loses only its older entry. A
// dispatch already under way uses its own copy of the list and may still call the filter.
void WinRemoveMessageFilter(WinMessageFilter filter, void* context) {
  auto& f = CurrentQueue()->filters;
  auto it = std::find(f.begin(), f.end(), std::make_pair(filter, context));
  if (it != f.end()) f.erase(it);
}
