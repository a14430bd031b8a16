/*
 * Sets up Qt and the Skia renderer, sizes a host window at a scale and paints it into a QImage.
 * The order matters: PrepareGui before the application object, LoadRender before PaintHost, and
 * SizeHostAtScale before the paint it is meant to affect. MemoryLayout answers resource lookups
 * for a single layout from bytes it holds.
 */
#include "PreviewRender.h"

#include <cstdio>
#include <cstring>

#include "soui/SLayoutSize.h"
#include "win/window.h"

namespace previewtool {

using namespace SOUI;

void PrepareGui() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  WinInitGuiEnvironment();
}

bool LoadRender(const char* tool, SComLoader& loader, SAutoRefPtr<IRenderFactory>& render) {
  if (!loader.CreateInstance(L"render-skia.dll", &render)) {
    std::fprintf(stderr, "%s: render-skia.so not found beside the program\n", tool);
    return false;
  }
  SAutoRefPtr<IImgDecoderFactory> decoder;
  // The decoder is optional: without it the render factory is still handed out and the result is
  // still true.
  if (loader.CreateInstance(L"imgdecoder-gdip.dll", &decoder)) render->SetImgDecoderFactory(decoder);
  SLayoutSize::setDefUnit(SLayoutSize::dp);
  return true;
}

QImage PaintHost(IRenderFactory* render, SHostWnd& host) {
  const CRect rc = host.GetClientRect();
  SAutoRefPtr<IRenderTarget> rt;
  render->CreateRenderTarget(&rt, rc.Width(), rc.Height());
  host.PaintTo(rt);
  IBitmap* bmp = rt->GetBitmap();
  // The QImage only wraps the target's pixels, which go away with rt on return, so copy() must run
  // first.
  return QImage(static_cast<const uchar*>(bmp->GetPixelBits()), static_cast<int>(bmp->Width()),
                static_cast<int>(bmp->Height()), QImage::Format_ARGB32_Premultiplied)
      .copy();
}

void SizeHostAtScale(SHostWnd& host, int step) {
  // The tree is rescaled first; the pixel sizes below use the same step.
  host.GetRoot()->SSendMessage(UM_SETSCALE, step);
  const SHostWndAttr& attr = host.GetHostAttr();
  const CRect rc = host.GetClientRect();
  const int cx = attr.GetWidth().isSpecifiedSize() ? attr.GetWidth().toPixelSize(step) : rc.Width();
  const int cy = attr.GetHeight().isSpecifiedSize() ? attr.GetHeight().toPixelSize(step) : rc.Height();
  host.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  host.UpdateLayout();
}

BOOL MemoryLayout::HasResource(const wchar_t* type, const wchar_t* name) {
  return SStringW(type).CompareNoCase(L"LAYOUT") == 0 && m_name.CompareNoCase(name) == 0;
}

size_t MemoryLayout::GetRawBufferSize(const wchar_t* type, const wchar_t* name) {
  return HasResource(type, name) ? static_cast<size_t>(m_bytes.size()) : 0;
}

BOOL MemoryLayout::GetRawBuffer(const wchar_t* type, const wchar_t* name, void* buffer, size_t size) {
  // A buffer that is too small fails before a byte is written.
  if (!HasResource(type, name) || size < static_cast<size_t>(m_bytes.size())) return FALSE;
  std::memcpy(buffer, m_bytes.constData(), static_cast<size_t>(m_bytes.size()));
  return TRUE;
}

}  // namespace previewtool
