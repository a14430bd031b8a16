#pragma once
// Loads a component through LoadLibraryW ("render-skia.dll" is render-skia.so in the program
// folder) and calls its SCreateInstance export. The modules stay loaded until the loader is
// destroyed, and are freed in reverse order.

#include <vector>

#include "soui/ObjRef.h"
#include "win/types.h"

namespace SOUI {

class SComLoader {
 public:
  ~SComLoader();
  // FALSE (and *object null) when the file or its export is missing.
  BOOL CreateInstance(const wchar_t* dllName, IObjRef** object);
  template <class T>
  BOOL CreateInstance(const wchar_t* dllName, T** object) {
    IObjRef* raw = nullptr;
    *object = nullptr;
    if (!CreateInstance(dllName, &raw)) return FALSE;
    // Each component makes one kind of object; the caller names it. (A dynamic_cast would
    // compare type information across the module boundary.)
    *object = static_cast<T*>(raw);
    return TRUE;
  }

 private:
  std::vector<void*> m_modules;
};

}  // namespace SOUI
