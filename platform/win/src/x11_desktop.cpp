// What the X11 desktop offers: whether a window manager and a compositing manager run. Both
// are asked on Qt's own connection; on other platforms (offscreen tests) there is neither.

#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "window_internal.h"

namespace winimpl {
namespace {

xcb_connection_t* Connection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const std::string& name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return a;
}

// The screen number of $DISPLAY (":1.0" is screen 0), which names the compositor's selection.
int ScreenNumber() {
  const char* d = std::getenv("DISPLAY");
  const char* dot = d ? std::strrchr(d, '.') : nullptr;
  const char* colon = d ? std::strrchr(d, ':') : nullptr;
  return dot && colon && dot > colon ? std::atoi(dot + 1) : 0;
}

xcb_window_t Root(xcb_connection_t* c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = ScreenNumber(); i > 0 && it.rem > 1; --i) xcb_screen_next(&it);
  return it.rem ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

bool CompositorRunning() {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  const xcb_atom_t sel = Atom(c, "_NET_WM_CM_S" + std::to_string(ScreenNumber()));
  if (sel == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, sel), nullptr);
  const bool owned = r && r->owner != XCB_WINDOW_NONE;
  std::free(r);
  return owned;
}

bool WindowManagerRunning() {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t root = Root(c);
  if (check == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) return false;
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  const bool running = r && xcb_get_property_value_length(r) >= 4;
  std::free(r);
  return running;
}

bool DesktopComposited() {
  static bool watching = false;
  static bool composited = false;
  if (!watching && Connection()) {
    watching = true;
    composited = CompositorRunning();
    // A compositor may start or stop while the program runs; the check is one round trip.
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
      const bool now = CompositorRunning();
      if (now == composited) return;
      composited = now;
      for (auto& w : AllWindows()) {
        if (w->dead || w->remote || !w->widget || !OnOwnThread(*w) || !w->widget->isWindow()) continue;
        w->widget->CompositingChanged();
      }
    });
    timer->start(1000);
  }
  return watching ? composited : QGuiApplication::platformName() != QLatin1String("xcb");
}

}  // namespace winimpl
