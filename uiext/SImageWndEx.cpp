/*
 * Shows a picture loaded from a URL on top of the image control's own skin. SetUrl prepares the
 * shared holder and queues a loader task that is given the holder, the host window and this
 * control's id; OnImageLoaded then only asks for a repaint, and OnPaint takes the picture from the
 * holder. Destroying the window stops the tasks and waits for them.
 */
#include "uiext/SImageWndEx.h"

#include <atomic>
#include <cwchar>

namespace SOUI {

namespace {

// Keys of the loader tasks: one process-wide counter.
std::atomic<uint64_t> g_loadKey { 0 };

// Tile 1 keeps the picture's size and 2 repeats it. A value outside 0 to 2 clears *drawn, and
// OnPaint then leaves the picture out.
UINT ExpandModeOfTile(int tile, bool* drawn) {
  *drawn = tile >= 0 && tile <= 2;
  switch (tile) {
    case 1: return EM_NULL;
    case 2: return EM_TILE;
    default: return EM_STRETCH;
  }
}

int FilterOf(const SStringW& value) {
  static const wchar_t* const kNames[] = {L"none", L"low", L"medium", L"high"};
  for (int i = 0; i < 4; ++i)
    if (value == kNames[i]) return i;
  return -1;
}

}  // namespace

SImageWndEx::SImageWndEx() : m_holder(std::make_shared<CASyncBitmap>()) { m_pool.Counters().SetMax(1); }

SImageWndEx::~SImageWndEx() {
  // Every task is told to stop (which aborts its transfer) and the worker is waited for;
  // a task still holding the holder keeps it alive until it ends.
  m_pool.StopAll(true);
}

void SImageWndEx::OnDestroy() {
  m_pool.StopAll(true);
  // Marked unhandled so that the base classes also get to process the destruction.
  SetMsgHandled(FALSE);
}

void SImageWndEx::SetUrl(const SStringW& url) {
  // With url_changeLoad on, setting the same URL again is ignored; with it off, each call queues
  // another load.
  if (m_bUrlChangeLoad && url == m_strUrl) return;
  m_holder->SetEnabled(!url.IsEmpty());
  m_holder->SetShape(m_bNoShape ? 1 : 0);
  m_strUrl = url;
  // Timeouts and retries are copied at this moment. In a layout they must therefore be set before
  // url, or they count only from the next load.
  CLoadFile::Settings settings;
  settings.connectMs = static_cast<uint32_t>(m_nConnectMs);
  settings.sendMs = static_cast<uint32_t>(m_nSendMs);
  settings.receiveMs = static_cast<uint32_t>(m_nReceiveMs);
  settings.attempts = m_nRetries;
  // Null while the control is not yet in a container.
  HWND host = GetContainer() ? GetContainer()->GetHostHwnd() : nullptr;
  auto task = std::make_shared<CLoadFile>(host, std::wstring(url.c_str(), url.GetLength()), m_holder, GetSwnd(), settings);
  // The counter gives each task its own key, so loads of the same URL do not share one.
  m_pool.AddTask(std::to_wstring(g_loadKey.fetch_add(1)), task);
}

HRESULT SImageWndEx::SetAttribute(const SStringW& name, const SStringW& value, BOOL loading) {
  auto is = [&](const wchar_t* n) { return name.CompareNoCase(n) == 0; };
  if (is(L"url")) {
    SetUrl(value);
    return S_OK;
  }
  if (is(L"url_toconn")) return m_nConnectMs = ParseInt(value), S_FALSE;
  if (is(L"url_tosend")) return m_nSendMs = ParseInt(value), S_FALSE;
  if (is(L"url_torecv")) return m_nReceiveMs = ParseInt(value), S_FALSE;
  if (is(L"url_retries")) return m_nRetries = ParseInt(value), S_FALSE;
  if (is(L"url_changeLoad")) {
    // Decimal only, as the layouts have always been read.
    m_bUrlChangeLoad = std::wcstol(value.c_str(), nullptr, 10) != 0;
    return S_OK;
  }
  if (is(L"keepSkinRatio")) return m_bKeepSkinRatio = ParseBool(value), S_OK;
  if (is(L"wndShapeChange")) return m_bWndShapeChange = ParseBool(value), S_OK;
  if (is(L"filter")) {
    // The name's position in the table is the FilterLevel value: "medium" gives 2. An unknown name
    // is refused and the old level kept.
    const int level = FilterOf(value);
    if (level < 0) return E_INVALIDARG;
    m_fl = static_cast<FilterLevel>(level);
    return S_OK;
  }
  if (is(L"shape")) {
    if (value != L"none" && value != L"circle") return E_INVALIDARG;
    // Clipping in OnPaint follows this at the next paint, but the holder learns the shape only
    // from the next SetUrl.
    m_bNoShape = value == L"none";
    return S_OK;
  }
  // The image control's own; everything else is the plain window's.
  if (is(L"skin") || is(L"iconIndex") || is(L"tile") || is(L"keepAspect")) return SImageWnd::SetAttribute(name, value, loading);
  return SWindow::SetAttribute(name, value, loading);
}

// Centres the frame in the client area, shrinking it to fit but never enlarging it. A 200x100
// frame in a 100x100 client becomes 100x50 at top 25. A 100x200 frame first gets height 200, which
// is too tall, so the height is set to 100 and the width to 50. An empty frame returns the whole
// client area, which also avoids dividing by zero.
CRect SImageWndEx::KeepRatioRect(const CRect& client, CSize frame) {
  int w = frame.cx, h = frame.cy;
  if (w <= 0 || h <= 0) return client;
  if (w > client.Width() || h > client.Height()) {
    const float ratio = static_cast<float>(w) / static_cast<float>(h);
    int width = client.Width();
    int height = static_cast<int>(static_cast<float>(width) / ratio);
    if (height > client.Height()) {
      height = client.Height();
      width = static_cast<int>(static_cast<float>(height) * ratio);
    }
    w = width;
    h = height;
  }
  const int x = client.left + (client.Width() - w) / 2, y = client.top + (client.Height() - h) / 2;
  return CRect(x, y, x + w, y + h);
}

void SImageWndEx::OnPaint(IRenderTarget* rt) {
  // Kept in a variable so that the push and the pop below depend on the same value and stay
  // paired.
  const bool clip = m_bWndShapeChange && !m_bNoShape;
  const CRect rcWnd = GetWindowRect();
  if (clip) rt->PushClipEllipse(&rcWnd);
  if (m_bKeepSkinRatio && m_pSkin) {
    CRect rc = KeepRatioRect(GetClientRect(), m_pSkin->GetSkinSize());
    m_pSkin->DrawByIndex(rt, rc, m_iFrame);
  } else {
    SImageWnd::OnPaint(rt);
  }
  bool drawn = false;
  const UINT mode = ExpandModeOfTile(m_iTile, &drawn);
  if (drawn) {
    m_holder->WithBitmap([&](IBitmap* picture) {
      CRect src(CPoint(0, 0), picture->Size());
      // The low word carries the expand mode and the high word the filter level; 0xFF draws fully
      // opaque.
      rt->DrawBitmapEx(&rcWnd, picture, &src, MAKELONG(mode, m_fl), 0xFF);
    });
  }
  if (clip) rt->PopClip();
}

void SImageWndEx::OnScaleChanged(int scale) {
  SImageWnd::OnScaleChanged(scale);
  // Goes through the same check as any other call: this reloads the picture unless url_changeLoad
  // is on, in which case the unchanged URL returns at once.
  SetUrl(m_strUrl);
}

LRESULT SImageWndEx::OnImageLoaded(UINT, WPARAM, LPARAM) {
  // The picture is in the holder; the message says nothing more (its lParam is not read).
  Invalidate();
  return 0;
}

}  // namespace SOUI
