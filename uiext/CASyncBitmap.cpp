/*
 * Holds one decoded picture that a loader thread replaces while the UI thread draws it.
 * LoadFromFile and LoadFromMemory drop the old picture first, decode without holding the lock,
 * pass the result through CutIfCircle and hand it to Store. The mutex is not recursive, so these
 * steps take it one after another, each for itself.
 */
#include "uiext/CASyncBitmap.h"

#include <memory>

#include "foundation/GdiplusHelper.h"
#include "soui/SApplication.h"

using SOUI::IBitmap;
using SOUI::SAutoRefPtr;

void CASyncBitmap::SetEnabled(bool enabled) {
  // The flag goes first, so GetBitmap and WithBitmap already refuse the picture while it is being
  // released.
  m_enabled.store(enabled);
  if (!enabled) ReleaseBitmap();
}

SAutoRefPtr<IBitmap> CASyncBitmap::GetBitmap() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_enabled.load() ? m_picture : SAutoRefPtr<IBitmap>();
}

bool CASyncBitmap::HasBitmap() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_picture != nullptr;
}

void CASyncBitmap::ReleaseBitmap() { Store(nullptr); }

int32_t CASyncBitmap::GetShape() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_noShape;
}

void CASyncBitmap::SetShape(int32_t noShape) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_noShape = noShape;
}

void CASyncBitmap::MarkLoaded() {
  std::lock_guard<std::mutex> guard(m_lock);
  Add(kLoaded);
}

void CASyncBitmap::Store(SAutoRefPtr<IBitmap> picture) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_picture = picture;
}

SAutoRefPtr<IBitmap> CASyncBitmap::CutIfCircle(SAutoRefPtr<IBitmap> decoded) {
  // A nonzero shape keeps the rectangle, and a null picture passes straight through.
  if (!decoded || GetShape()) return decoded;
  // GdiplusBitmapFromIBitmap takes over the reference it is handed.
  decoded->AddRef();
  std::unique_ptr<Gdiplus::Bitmap> source(GdiplusBitmapFromIBitmap(decoded));
  if (!source) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> round(RoundClipBitmap(source.get()));
  if (!round) return nullptr;
  SAutoRefPtr<IBitmap> cut;
  cut.Attach(IBitmapFromGdiplus(round.get()));
  return cut;
}

void CASyncBitmap::StoreDecoded(const void* bytes, size_t length) {
  SAutoRefPtr<IBitmap> decoded;
  decoded.Attach(IBitmapFromImageBytes(bytes, length));
  Store(CutIfCircle(decoded));
}

bool CASyncBitmap::LoadFromMemory(const void* bytes, size_t length) {
  if (!IsEnabled()) return HasBitmap();
  ReleaseBitmap();
  if (!bytes || length == 0) return false;
  StoreDecoded(bytes, length);
  return true;
}

bool CASyncBitmap::LoadFromFile(const wchar_t* path) {
  if (!IsEnabled()) return HasBitmap();
  ReleaseBitmap();
  SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
  if (!app || !path) return false;
  SAutoRefPtr<IBitmap> decoded;
  // The old picture is already gone here, so a file that does not decode leaves the holder empty.
  if (!app->GetRenderFactory()->CreateBitmap(&decoded) || FAILED(decoded->LoadFromFile(path))) return false;
  Store(CutIfCircle(decoded));
  return true;
}

void CASyncBitmap::WithBitmap(const std::function<void(IBitmap*)>& draw) {
  // The lock stays held through draw, which keeps the picture from being replaced in the middle of
  // it; draw must not call this object's locking methods, or it deadlocks.
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_enabled.load() && m_picture) draw(m_picture);
}
