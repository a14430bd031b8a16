// Screens, DPI, device contexts, painting into the back buffer, and icons.

#include "win/gdi.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <map>

#include "host_widget.h"
#include "win/error.h"
#include "window_internal.h"

namespace winimpl {
namespace {

// A monitor handle is this base plus the position in Screens(), so 0x2001 is the second screen.
// The offset keeps the first handle from being null. A handle names a position, so it can mean
// another screen after the list changes.
constexpr uintptr_t kMonitorBase = 0x2000;

struct ScreenInfo {
  QRect geometry;
  QRect available;
  int dpiX = 96;
  int dpiY = 96;
  int depth = 32;
  QString name;
};

// The cast fails when there is no application object or it is a console one, and the screen list
// is not usable then.
bool HaveScreens() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !QGuiApplication::screens().isEmpty();
}

std::vector<ScreenInfo> Screens() {
  std::vector<ScreenInfo> out;
  if (!HaveScreens()) {
    // Without a GUI one made-up screen is returned, so the list is not empty and callers can use
    // element 0 without a check.
    out.push_back(ScreenInfo{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), 96, 96, 32, "DISPLAY1"});
    return out;
  }
  // The primary screen first, so that monitor 0 is the primary one.
  QList<QScreen*> list = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  list.removeOne(primary);
  list.prepend(primary);
  for (QScreen* s : list) {
    out.push_back(ScreenInfo{s->geometry(), s->availableGeometry(), qRound(s->logicalDotsPerInchX()),
                             qRound(s->logicalDotsPerInchY()), s->depth(), s->name()});
  }
  return out;
}

HMONITOR MonitorHandle(size_t index) { return reinterpret_cast<HMONITOR>(kMonitorBase + index); }

// The index is checked against the current screens, so a handle to a removed screen fails. Use the
// index only after a true result.
bool MonitorIndex(HMONITOR m, size_t* index) {
  const auto v = reinterpret_cast<uintptr_t>(m);
  if (v < kMonitorBase) return false;
  *index = v - kMonitorBase;
  return *index < Screens().size();
}

// Squared distance from a point to the nearest pixel of a rectangle, zero inside it.
// QRect::right() is the last pixel inside: for a 1920 wide screen at 0 and x = 1925, dx is 1925 -
// 1919 = 6. The products are taken in 64 bits so that they do not overflow.
int64_t Distance2(const QRect& r, const QPoint& p) {
  const int dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
  const int dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
  return int64_t(dx) * dx + int64_t(dy) * dy;
}

// The screen with the largest overlap wins, and on a tie the earlier one, since the comparison is
// strict. The flags matter just when nothing overlaps.
HMONITOR MonitorForRect(const QRect& r, DWORD flags) {
  const auto screens = Screens();
  int64_t bestArea = 0;
  size_t best = 0;
  bool found = false;
  for (size_t i = 0; i < screens.size(); ++i) {
    // An empty rectangle would overlap nothing, so one pixel at its top-left corner is tested
    // instead.
    const QRect inter = screens[i].geometry.intersected(r.isEmpty() ? QRect(r.topLeft(), QSize(1, 1)) : r);
    const int64_t area = int64_t(inter.width()) * inter.height();
    if (!inter.isEmpty() && area > bestArea) {
      bestArea = area;
      best = i;
      found = true;
    }
  }
  if (found) return MonitorHandle(best);
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(0);
  // Reached for nearest and for unknown flags. A negative value marks that no distance has been
  // measured yet.
  int64_t bestDist = -1;
  for (size_t i = 0; i < screens.size(); ++i) {
    const int64_t d = Distance2(screens[i].geometry, r.center());
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return MonitorHandle(best);
}

// RECT edges lie one past the last pixel while QRect::right() lies on it, so the edges are
// computed from the size: 0 + 1920 = 1920, not 1919.
RECT ToRect(const QRect& r) { return RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// A device context: the screen, or a window's back buffer with a painter on it.
struct DeviceContext {
  HWND hwnd = nullptr;
  // Borrowed from the host widget, so the context must be released before that widget goes away.
  QImage* image = nullptr;
  std::unique_ptr<QPainter> painter;
  // Tells ReleaseDC to request a repaint; contexts from BeginPaint leave it false.
  bool fromGetDC = false;
};

// Guards the context table. The mutex is allocated once and not destroyed, so code running during
// exit can still use it.
std::mutex& DcMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::map<HDC, std::unique_ptr<DeviceContext>>& Dcs() {
  static auto* m = new std::map<HDC, std::unique_ptr<DeviceContext>>;
  return *m;
}

// Numbers start above kScreenDc and rise by 4, so a released handle is not handed out again soon
// and does not match the screen's.
HDC NewDcHandle() {
  static std::atomic<uintptr_t> next{0x30000};
  return reinterpret_cast<HDC>(next.fetch_add(4));
}

// One shared value for the whole screen. It has no entry in the table, so WinDCPainter and
// WinDCImage return null for it.
const HDC kScreenDc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x2FFF0));

// Opens a painter on the window's back buffer and files it under a new handle. Windows that are
// not a HostWidget have no such buffer and give null; setting the last error is left to the
// caller.
HDC MakeWindowDc(HWND hwnd, const QRect& clip, bool fromGetDC) {
  QWidget* wd = WinGetWidget(hwnd);
  auto* host = dynamic_cast<HostWidget*>(wd);
  if (!host) return nullptr;
  auto dc = std::make_unique<DeviceContext>();
  dc->hwnd = hwnd;
  dc->image = &host->BackBuffer();
  dc->painter = std::make_unique<QPainter>(dc->image);
  // An empty clip means no clipping, which is how GetDC gets the whole buffer.
  if (!clip.isEmpty()) dc->painter->setClipRect(clip);
  dc->fromGetDC = fromGetDC;
  HDC h = NewDcHandle();
  std::lock_guard<std::mutex> lock(DcMutex());
  Dcs()[h] = std::move(dc);
  return h;
}

// Moves the context out of the table under the lock, so a second release of the same handle finds
// nothing. The painter is then ended and destroyed by the caller, outside the lock.
std::unique_ptr<DeviceContext> TakeDc(HDC h) {
  std::lock_guard<std::mutex> lock(DcMutex());
  auto it = Dcs().find(h);
  if (it == Dcs().end()) return nullptr;
  auto dc = std::move(it->second);
  Dcs().erase(it);
  return dc;
}

// The lock covers just the lookup. The pointer stays valid until TakeDc removes the entry, so a
// context must not be released while another thread draws with it.
DeviceContext* PeekDc(HDC h) {
  std::lock_guard<std::mutex> lock(DcMutex());
  auto it = Dcs().find(h);
  return it == Dcs().end() ? nullptr : it->second.get();
}

std::mutex& IconMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::map<HICON, QImage>& Icons() {
  static auto* m = new std::map<HICON, QImage>;
  return *m;
}

}  // namespace

void ScreenSize(int* cx, int* cy) {
  const auto s = Screens();
  *cx = s[0].geometry.width();
  *cy = s[0].geometry.height();
}

}  // namespace winimpl

using namespace winimpl;

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  // A window without a rectangle counts as lying on no screen: null if the caller asked for that,
  // else the primary monitor.
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
  return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (!rect) return nullptr;
  // This QRect constructor takes the last pixel inside, hence the minus one: a RECT from 0 to 100
  // becomes 0 to 99, which is 100 wide.
  return MonitorForRect(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)), flags);
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) { return MonitorForRect(QRect(pt.x, pt.y, 1, 1), flags); }

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
  size_t index;
  // The caller must fill in cbSize first, since it tells which of the two structures was passed
  // and so whether a name may be written.
  if (!info || !MonitorIndex(monitor, &index) ||
      (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ScreenInfo s = Screens()[index];
  info->rcMonitor = ToRect(s.geometry);
  info->rcWork = ToRect(s.available);
  info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  if (info->cbSize == sizeof(MONITORINFOEXW)) {
    auto* ex = reinterpret_cast<LPMONITORINFOEXW>(info);
    // Cut one short of the array so that the terminator copied next still fits.
    const std::wstring name = s.name.toStdWString().substr(0, CCHDEVICENAME - 1);
    std::wmemcpy(ex->szDevice, name.c_str(), name.size() + 1);
  }
  return TRUE;
}

HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE, UINT* dpiX, UINT* dpiY) {
  size_t index;
  if (!dpiX || !dpiY) return E_INVALIDARG;
  if (!MonitorIndex(monitor, &index)) return E_INVALIDARG;
  const ScreenInfo s = Screens()[index];
  *dpiX = static_cast<UINT>(s.dpiX);
  *dpiY = static_cast<UINT>(s.dpiY);
  return S_OK;
}

UINT GetDpiForWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return USER_DEFAULT_SCREEN_DPI;
  // These defaults remain if the monitor lookup fails, as GetDpiForMonitor writes nothing on an
  // error.
  UINT x = USER_DEFAULT_SCREEN_DPI, y = USER_DEFAULT_SCREEN_DPI;
  GetDpiForMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &x, &y);
  return x;
}

int GetSystemMetrics(int index) {
  const auto screens = Screens();
  QRect virt;
  // The bounding box of the screens. Its x or y is negative when a screen lies left of or above
  // the origin.
  for (auto& s : screens) virt = virt.united(s.geometry);
  switch (index) {
    case SM_CXSCREEN: return screens[0].geometry.width();
    case SM_CYSCREEN: return screens[0].geometry.height();
    case SM_CXFULLSCREEN: return screens[0].available.width();
    case SM_CYFULLSCREEN: return screens[0].available.height();
    case SM_XVIRTUALSCREEN: return virt.x();
    case SM_YVIRTUALSCREEN: return virt.y();
    case SM_CXVIRTUALSCREEN: return virt.width();
    case SM_CYVIRTUALSCREEN: return virt.height();
    case SM_CMONITORS: return static_cast<int>(screens.size());
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    default: return 0;
  }
}

BOOL SystemParametersInfoW(UINT action, UINT, PVOID data, UINT) {
  if (action == SPI_GETWORKAREA && data) {
    *static_cast<RECT*>(data) = ToRect(Screens()[0].available);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd || hwnd == GetDesktopWindow()) return kScreenDc;
  HDC dc = MakeWindowDc(hwnd, QRect(), true);
  if (!dc) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return dc;
}

int ReleaseDC(HWND, HDC dc) {
  if (dc == kScreenDc) return 1;
  auto d = TakeDc(dc);
  if (!d) return 0;
  // The painter must let go of the back buffer before a repaint is requested.
  d->painter->end();
  // What was drawn is still in the back buffer, and this asks for the window to be painted. Doing
  // it for BeginPaint contexts would make one paint trigger the next.
  if (d->fromGetDC) InvalidateRect(d->hwnd, nullptr, FALSE);
  return 1;
}

int GetDeviceCaps(HDC dc, int index) {
  const auto screens = Screens();
  const ScreenInfo& s = screens[0];
  // The screen and unknown handles both leave this null, and the size queries then answer for the
  // primary screen.
  QImage* img = dc == kScreenDc ? nullptr : WinDCImage(dc);
  switch (index) {
    case LOGPIXELSX: return s.dpiX;
    case LOGPIXELSY: return s.dpiY;
    case HORZRES:
    case DESKTOPHORZRES: return img ? img->width() : s.geometry.width();
    case VERTRES:
    case DESKTOPVERTRES: return img ? img->height() : s.geometry.height();
    // Pixels to millimetres at 25.4 per inch, in whole numbers: 1920 * 254 / (96 * 10) = 508.
    case HORZSIZE: return s.geometry.width() * 254 / (s.dpiX * 10);
    case VERTSIZE: return s.geometry.height() * 254 / (s.dpiY * 10);
    case BITSPIXEL: return img ? 32 : s.depth;
    case PLANES: return 1;
    default: return 0;
  }
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  auto* host = dynamic_cast<HostWidget*>(WinGetWidget(hwnd));
  if (!host) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // During a paint event the area is the part being painted; a call outside one covers the whole
  // widget.
  QRect area = host->InPaint() ? host->PaintRect() : host->rect();
  ps->hdc = MakeWindowDc(hwnd, area, false);
  ps->fErase = FALSE;
  ps->rcPaint = RECT{area.x(), area.y(), area.x() + area.width(), area.y() + area.height()};
  return ps->hdc;
}

// The context is found through the structure BeginPaint filled in, so the same one must be passed.
// Unlike ReleaseDC, no repaint is requested.
BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  auto d = TakeDc(ps->hdc);
  if (!d) return FALSE;
  d->painter->end();
  return TRUE;
}

// No update region is kept here, so the call just reports whether the window exists.
BOOL ValidateRect(HWND hwnd, const RECT*) { return IsWindow(hwnd); }

QPainter* WinDCPainter(HDC dc) {
  DeviceContext* d = PeekDc(dc);
  return d ? d->painter.get() : nullptr;
}

QImage* WinDCImage(HDC dc) {
  DeviceContext* d = PeekDc(dc);
  return d ? d->image : nullptr;
}

HICON WinIconFromImage(const QImage& image) {
  if (image.isNull()) return nullptr;
  static std::atomic<uintptr_t> next{0x40000};
  HICON h = reinterpret_cast<HICON>(next.fetch_add(4));
  std::lock_guard<std::mutex> lock(IconMutex());
  // Icons are stored in one format, whatever the source image used.
  Icons()[h] = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return h;
}

// The returned QImage shares its pixels by reference count, so it stays usable after DestroyIcon.
QImage WinIconImage(HICON icon) {
  std::lock_guard<std::mutex> lock(IconMutex());
  auto it = Icons().find(icon);
  return it == Icons().end() ? QImage() : it->second;
}

BOOL WinGetIconSize(HICON icon, SIZE* size) {
  std::lock_guard<std::mutex> lock(IconMutex());
  auto it = Icons().find(icon);
  if (it == Icons().end() || !size) return FALSE;
  *size = SIZE{it->second.width(), it->second.height()};
  return TRUE;
}

// The copy gets its own handle and must be destroyed separately. WinIconImage has released the
// lock by the time WinIconFromImage takes it; holding it across both would deadlock.
HICON CopyIcon(HICON icon) {
  QImage img = WinIconImage(icon);
  if (img.isNull()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return WinIconFromImage(img);
}

BOOL DestroyIcon(HICON icon) {
  std::lock_guard<std::mutex> lock(IconMutex());
  if (!Icons().erase(icon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
