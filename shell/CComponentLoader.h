#pragma once
// The toolkit's component libraries (render, image decoder, translator), loaded by file name
// from the program folder (the current directory at start-up). Eight slots; each keeps its
// module, its SCreateInstance entry and its file name. Unloaded in reverse slot order.

#include <string>

#include "soui/ObjRef.h"
#include "win/windows.h"

class CComponentLoader {
 public:
  enum Slot { ImgDecoder = 0, Render = 1, Translator = 2, SlotCount = 8 };
  using CreateInstanceFn = BOOL (*)(SOUI::IObjRef**);

  CComponentLoader() = default;
  ~CComponentLoader() { FreeAll(); }
  CComponentLoader(const CComponentLoader&) = delete;
  CComponentLoader& operator=(const CComponentLoader&) = delete;

  // Loads the file into the slot on first use and calls its SCreateInstance; false (the out
  // pointer null) when the file or the export is missing. No message either way.
  bool CreateInstance(int slot, const std::wstring& fileName, SOUI::IObjRef** object);
  template <class T>
  bool CreateInstance(int slot, const std::wstring& fileName, T** object) {
    SOUI::IObjRef* raw = nullptr;
    *object = nullptr;
    if (!CreateInstance(slot, fileName, &raw)) return false;
    *object = static_cast<T*>(raw);  // each component makes one kind of object
    return true;
  }
  // FreeLibrary from slot 7 down to 0, each only when loaded.
  void FreeAll();

  const std::wstring& DecoderName() const { return m_decoderName; }
  const std::wstring& Prefix() const { return m_prefix; }

 private:
  struct Entry {
    HMODULE module { nullptr };
    CreateInstanceFn create { nullptr };
    std::wstring fileName;
  };
  Entry m_slots[SlotCount];
  std::wstring m_decoderName { L"imgdecoder-gdip" };
  std::wstring m_prefix;  // empty: bare file names, found through the current directory
};
