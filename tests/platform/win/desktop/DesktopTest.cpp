// Windows on a real X server: Xvfb started by the test, bare and with openbox, where the
// window manager decides stacking, minimising and maximising. Skipped (with the reason) when
// Xvfb or openbox cannot start.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../TestWindow.h"
#include "support/QtApp.h"
#include "win/windows.h"

using namespace wintest;

namespace {

QProcess* g_xvfb = nullptr;
std::string g_skipReason;
xcb_connection_t* g_x = nullptr;  // our own connection, to ask the server what it shows

constexpr int kWaitMs = 20000;

// Runs Qt's loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& cond, int ms = kWaitMs) { return qpxtest::PumpUntil(cond, ms); }

xcb_atom_t Atom(const char* name) {
  auto* r = xcb_intern_atom_reply(g_x, xcb_intern_atom(g_x, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(r);
  return a;
}

xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(g_x)).data->root; }

std::vector<uint32_t> Property32(xcb_window_t w, const char* name, xcb_atom_t type) {
  auto* r = xcb_get_property_reply(g_x, xcb_get_property(g_x, 0, w, Atom(name), type, 0, 1024), nullptr);
  std::vector<uint32_t> out;
  if (r && r->format == 32) {
    auto* v = static_cast<uint32_t*>(xcb_get_property_value(r));
    out.assign(v, v + xcb_get_property_value_length(r) / 4);
  }
  free(r);
  return out;
}

bool HasState(xcb_window_t w, const char* state) {
  const auto states = Property32(w, "_NET_WM_STATE", XCB_ATOM_ATOM);
  return std::find(states.begin(), states.end(), Atom(state)) != states.end();
}

xcb_window_t XidOf(HWND h) { return static_cast<xcb_window_t>(WinGetWidget(h)->winId()); }


// Position of a window in the manager's stacking list (bottom first); -1 when absent.
int StackIndex(xcb_window_t w) {
  const auto list = Property32(Root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
  auto it = std::find(list.begin(), list.end(), w);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Managed by the window manager and mapped as far as Qt knows (Qt sends state requests only
// for a window it has seen mapped).
bool Settled(HWND h) {
  QWidget* w = WinGetWidget(h);
  return StackIndex(XidOf(h)) >= 0 && w->windowHandle() && w->windowHandle()->isExposed();
}

void AskManagerToActivate(xcb_window_t w) {
  // What a pager (or a click through the manager) does: the manager raises and focuses it.
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = w;
  ev.type = Atom("_NET_ACTIVE_WINDOW");
  ev.data.data32[0] = 2;
  ev.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(g_x, 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(g_x);
}

bool ManagerRunning() { return !Property32(Root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); }

QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

RECT WindowRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// Paints a 10-pixel translucent margin round an opaque body, as the program's windows do.
LRESULT CALLBACK MarginProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (QPainter* p = WinDCPainter(dc)) {
      RECT rc;
      GetClientRect(h, &rc);
      p->setCompositionMode(QPainter::CompositionMode_Source);
      p->fillRect(QRect(0, 0, rc.right, rc.bottom), QColor(0, 0, 0, 60));
      p->fillRect(QRect(10, 10, rc.right - 20, rc.bottom - 20), QColor(245, 246, 248));
    }
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, msg, w, l);
}

HWND MakeMarginWindow() {
  static const wchar_t* cls = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MarginProc;
    wc.lpszClassName = L"QpxMarginWindow";
    RegisterClassExW(&wc);
    return L"QpxMarginWindow";
  }();
  return CreateWindowExW(WS_EX_LAYERED, cls, L"margin", WS_POPUP, 50, 50, 200, 120, nullptr, nullptr, nullptr,
                         nullptr);
}

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_skipReason.empty()) GTEST_SKIP() << g_skipReason;
  }
};

// Without a window manager: nobody maximises or composes, the layer does what it can itself.
class BareDesktop : public Desktop {};

TEST_F(BareDesktop, MaximiseFillsTheWorkAreaAndRestoreGivesTheExactGeometryBack) {
  ASSERT_FALSE(ManagerRunning());
  HWND h = MakeWindow(nullptr, nullptr, WS_POPUP | WS_MAXIMIZEBOX, 0, L"bare", 33, 44, 300, 200);
  ShowWindow(h, SW_SHOWNORMAL);
  ShowWindow(h, SW_MAXIMIZE);
  const QRect work = WorkArea();
  EXPECT_TRUE(WaitFor([&] { return WindowRect(h).right - WindowRect(h).left == work.width(); }));
  EXPECT_TRUE(IsZoomed(h));
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(WaitFor([&] {
    const RECT r = WindowRect(h);
    return r.left == 33 && r.top == 44 && r.right == 333 && r.bottom == 244;
  }));
  EXPECT_FALSE(IsZoomed(h));
  DestroyWindow(h);
}

TEST_F(BareDesktop, TranslucentMarginIsCutAwayUntilACompositorRuns) {
  HWND h = MakeMarginWindow();
  ShowWindow(h, SW_SHOWNORMAL);
  QWidget* wd = WinGetWidget(h);
  // No compositor: the window is shaped to its opaque body.
  ASSERT_TRUE(WaitFor([&] { return !wd->mask().isEmpty(); }));
  EXPECT_EQ(wd->mask().boundingRect(), QRect(10, 10, 180, 100));
  // A compositor takes its selection: the margin is shown translucent again.
  const xcb_window_t owner = xcb_generate_id(g_x);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(g_x)).data;
  xcb_create_window(g_x, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_set_selection_owner(g_x, owner, Atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
  xcb_flush(g_x);
  EXPECT_TRUE(WaitFor([&] { return wd->mask().isEmpty(); }));
  // It stops: cut again.
  xcb_destroy_window(g_x, owner);
  xcb_flush(g_x);
  EXPECT_TRUE(WaitFor([&] { return !wd->mask().isEmpty(); }));
  DestroyWindow(h);
}

// With openbox, started for these tests and stopped after them.
class ManagedDesktop : public Desktop {
 protected:
  static void SetUpTestSuite() {
    if (!g_skipReason.empty()) return;
    config_ = new QTemporaryDir;
    wm_ = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config_->path());  // the user's own openbox setup stays out
    wm_->setProcessEnvironment(env);
    wm_->start("openbox", {"--sm-disable"});
    if (!wm_->waitForStarted(10000) || !WaitFor(ManagerRunning) || !WaitUntilManaging())
      skip_ = "openbox could not start";
  }
  // The manager announces itself before it has finished starting and drops map requests
  // made meanwhile: a probe window, mapped again until it is managed, tells when it is ready.
  static bool WaitUntilManaging() {
    const xcb_window_t probe = xcb_generate_id(g_x);
    xcb_create_window(g_x, XCB_COPY_FROM_PARENT, probe, Root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    QElapsedTimer t;
    t.start();
    bool managed = false;
    while (!managed && t.elapsed() < kWaitMs) {
      xcb_unmap_window(g_x, probe);
      xcb_map_window(g_x, probe);
      xcb_flush(g_x);
      managed = WaitFor([&] {
        const auto list = Property32(Root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
        return std::find(list.begin(), list.end(), probe) != list.end();
      }, 1000);
    }
    xcb_destroy_window(g_x, probe);
    xcb_flush(g_x);
    return managed && WaitFor([&] { return StackIndex(probe) < 0; });
  }
  static void TearDownTestSuite() {
    if (wm_) {
      wm_->terminate();
      if (!wm_->waitForFinished(10000)) wm_->kill();
      wm_->waitForFinished(10000);
    }
    delete wm_;
    wm_ = nullptr;
    delete config_;
    config_ = nullptr;
  }
  void SetUp() override {
    Desktop::SetUp();
    if (!skip_.empty()) GTEST_SKIP() << skip_;
  }
  static inline QProcess* wm_ = nullptr;
  static inline QTemporaryDir* config_ = nullptr;
  static inline std::string skip_;
};

TEST_F(ManagedDesktop, ModalDialogStaysAboveItsDisabledOwnerAndTakesTheActivation) {
  HWND owner = MakeWindow(nullptr, nullptr, WS_POPUP, 0, L"owner", 100, 100, 500, 400);
  ShowWindow(owner, SW_SHOWNORMAL);
  HWND dialog = MakeWindow(nullptr, owner, WS_POPUP, WS_EX_LAYERED, L"dialog", 200, 200, 200, 120);
  ShowWindow(dialog, SW_SHOWNORMAL);
  EnableWindow(owner, FALSE);
  const xcb_window_t ox = XidOf(owner), dx = XidOf(dialog);
  ASSERT_TRUE(WaitFor([&] { return Settled(owner) && Settled(dialog); }))
      << ::testing::PrintToString(Property32(Root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW));
  EXPECT_EQ(Property32(dx, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW), std::vector<uint32_t>{ox});
  // The manager raises the owner (a click on it): the dialog stays above and gets the focus.
  AskManagerToActivate(ox);
  EXPECT_TRUE(WaitFor([&] {
    const auto active = Property32(Root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return StackIndex(dx) > StackIndex(ox) && active == std::vector<uint32_t>{dx};
  })) << "stacking " << StackIndex(ox) << " / " << StackIndex(dx);
  // A press that reaches the disabled owner brings the dialog forward too.
  QWidget* ow = WinGetWidget(owner);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), ow->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ow, &press);
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == dialog; }));
  EnableWindow(owner, TRUE);
  DestroyWindow(dialog);
  DestroyWindow(owner);
}

TEST_F(ManagedDesktop, MinimiseMaximiseAndRestoreGoThroughTheManager) {
  HWND h = MakeWindow(nullptr, nullptr, WS_POPUP | WS_MAXIMIZEBOX | WS_MINIMIZEBOX, 0, L"states", 60, 70, 400,
                      300);
  ShowWindow(h, SW_SHOWNORMAL);
  const xcb_window_t x = XidOf(h);
  ASSERT_TRUE(WaitFor([&] { return Settled(h); }));
  const RECT before = WindowRect(h);

  SendMessageW(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(WaitFor([&] { return HasState(x, "_NET_WM_STATE_HIDDEN") && IsIconic(h); }));
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(WaitFor([&] { return !HasState(x, "_NET_WM_STATE_HIDDEN") && !IsIconic(h); }));

  SendMessageW(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  const QRect work = WorkArea();
  EXPECT_TRUE(WaitFor([&] {
    const RECT r = WindowRect(h);
    return HasState(x, "_NET_WM_STATE_MAXIMIZED_VERT") && HasState(x, "_NET_WM_STATE_MAXIMIZED_HORZ") &&
           r.right - r.left == work.width() && r.bottom - r.top == work.height();
  }));
  EXPECT_TRUE(IsZoomed(h));
  SendMessageW(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(WaitFor([&] {
    const RECT r = WindowRect(h);
    return !HasState(x, "_NET_WM_STATE_MAXIMIZED_VERT") && r.left == before.left && r.top == before.top &&
           r.right == before.right && r.bottom == before.bottom;
  }));
  DestroyWindow(h);
}

bool StartXvfb() {
  // The server picks a free display number itself and tells it (tests run in parallel).
  g_xvfb = new QProcess;
  g_xvfb->start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
  QByteArray number;
  QElapsedTimer t;
  t.start();
  if (g_xvfb->waitForStarted(10000)) {
    while (!number.contains('\n') && t.elapsed() < kWaitMs && g_xvfb->state() == QProcess::Running) {
      g_xvfb->waitForReadyRead(200);
      number += g_xvfb->readAllStandardOutput();
    }
  }
  number = number.trimmed();
  if (number.isEmpty()) {
    g_skipReason = "Xvfb could not start";
    return false;
  }
  setenv("DISPLAY", (":" + number.toStdString()).c_str(), 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::string(argv[i]) == "--gtest_list_tests";
  ::testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_XCB_GL_INTEGRATION", "none", 1);  // no OpenGL needed; its plugin would only load
  const bool haveX = StartXvfb();
  if (haveX) {
    g_x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(g_x)) g_skipReason = "cannot connect to Xvfb";
  }
  int rc = 0;
  if (g_skipReason.empty()) {
    WinInitGuiEnvironment();
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  } else {
    rc = RUN_ALL_TESTS();
  }
  if (g_x) xcb_disconnect(g_x);
  if (g_xvfb) {
    g_xvfb->terminate();
    g_xvfb->waitForFinished(10000);
    delete g_xvfb;
  }
  return rc;
}
