/*
 * Fills a slot with a loaded library and its SCreateInstance entry on first use, then makes
 * objects from it until FreeAll unloads it.
 */
#include "shell/CComponentLoader.h"

bool CComponentLoader::CreateInstance(int slot, const std::wstring& fileName, SOUI::IObjRef** object) {
  *object = nullptr;
  if (slot < 0 || slot >= SlotCount) return false;
  Entry& e = m_slots[slot];
  // A filled slot ignores fileName: the first library that loaded stays until FreeAll.
  if (!e.create) {
    HMODULE module = LoadLibraryW(fileName.c_str());
    if (!module) return false;
    auto create = reinterpret_cast<CreateInstanceFn>(GetProcAddress(module, "SCreateInstance"));
    if (!create) {
      FreeLibrary(module);
      return false;
    }
    e.module = module;
    e.create = create;
    e.fileName = fileName;
  }
  return e.create(object) && *object;
}

void CComponentLoader::FreeAll() {
  for (int slot = SlotCount - 1; slot >= 0; --slot) {
    Entry& e = m_slots[slot];
    if (e.module) FreeLibrary(e.module);
    e = Entry{};
  }
}
