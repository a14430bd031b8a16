#pragma once
// The picture of a downloading image view, shared by the control (UI thread) and its loader
// tasks (one worker thread) under one lock. A disabled holder (the control's address is empty)
// keeps no picture. Bitmaps are made on the worker through the toolkit's render factory, whose
// bitmaps are QImage-backed and so may be made and filled on any thread; the application
// object must outlive every load.

#include <atomic>
#include <functional>
#include <mutex>

#include "conversion/CStateUtil.h"
#include "soui/IRender.h"
#include "soui/SAutoRefPtr.h"

class CASyncBitmap final : public CStateUtil {
 public:
  // Added to the flag word by a successful load.
  static constexpr uint32_t kLoaded = 1;

  CASyncBitmap() = default;
  ~CASyncBitmap() = default;
  CASyncBitmap(const CASyncBitmap&) = delete;
  CASyncBitmap& operator=(const CASyncBitmap&) = delete;

  // Disabling releases the picture.
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_enabled.load(); }
  // A new reference to the picture while enabled, else none.
  SOUI::SAutoRefPtr<SOUI::IBitmap> GetBitmap();
  bool HasBitmap();
  void ReleaseBitmap();
  // true: no shape (rectangle); false: pictures are cut into a circle when loaded.
  int32_t GetShape();
  void SetShape(int32_t noShape);
  void MarkLoaded();

  // The toolkit's decoder reads the file; false when it does not decode.
  bool LoadFromFile(const wchar_t* path);
  // Decoded bytes; undecodable bytes leave no picture and still count (true). Disabled: true
  // only while a picture is held, and nothing changes.
  bool LoadFromMemory(const void* bytes, size_t length);
  // Stores bytes decoded into a picture (cut when the shape says so): the common steps of a
  // download (none is stored when they do not decode).
  void StoreDecoded(const void* bytes, size_t length);

  // Runs draw with the picture under the lock, while enabled and holding one.
  void WithBitmap(const std::function<void(SOUI::IBitmap*)>& draw);

 private:
  SOUI::SAutoRefPtr<SOUI::IBitmap> CutIfCircle(SOUI::SAutoRefPtr<SOUI::IBitmap> decoded);
  void Store(SOUI::SAutoRefPtr<SOUI::IBitmap> picture);

  std::mutex m_lock;  // guards m_picture, m_noShape and the flag word; taken alone
  std::atomic<bool> m_enabled { true };
  SOUI::SAutoRefPtr<SOUI::IBitmap> m_picture;
  int32_t m_noShape { 1 };
};
