#pragma once
// Resource providers. Resources are addressed by type and name, matched without regard to
// case; an id "TYPE:NAME" joins the two.
//
// SResProviderPE reads the resources compiled into the executable (soui_add_resources in
// CMake generates the table from an index file); SResProviderFiles reads a folder described by
// the same index format ("TYPE NAME relative/path" per line).

#include <list>
#include <map>
#include <vector>

#include "soui/IRender.h"
#include "soui/ObjRef.h"
#include "soui/SAutoRefPtr.h"
#include "soui/SString.h"

namespace pugi {
class xml_document;
}

namespace SOUI {

struct IResProvider : public IObjRef {
  virtual BOOL Init(WPARAM wParam, LPARAM lParam) = 0;
  virtual BOOL HasResource(const wchar_t* type, const wchar_t* name) = 0;
  // 0 when missing.
  virtual size_t GetRawBufferSize(const wchar_t* type, const wchar_t* name) = 0;
  virtual BOOL GetRawBuffer(const wchar_t* type, const wchar_t* name, void* buffer, size_t size) = 0;
};

// One compiled resource; the generated table registers itself before main().
struct SCompiledResource {
  const char* type;
  const char* name;
  const unsigned char* data;
  size_t size;
};
void SRegisterCompiledResources(const SCompiledResource* table, size_t count);

class SResProviderPE : public TObjRefImpl<IResProvider> {
 public:
  // wParam: the module (any module of this process: all compiled resources belong to the
  // executable).
  BOOL Init(WPARAM wParam, LPARAM lParam) override;
  BOOL HasResource(const wchar_t* type, const wchar_t* name) override;
  size_t GetRawBufferSize(const wchar_t* type, const wchar_t* name) override;
  BOOL GetRawBuffer(const wchar_t* type, const wchar_t* name, void* buffer, size_t size) override;
};

class SResProviderFiles : public TObjRefImpl<IResProvider> {
 public:
  // wParam: const wchar_t* folder; the index is "uires.idx" in it. FALSE without an index.
  BOOL Init(WPARAM wParam, LPARAM lParam) override;
  BOOL HasResource(const wchar_t* type, const wchar_t* name) override;
  size_t GetRawBufferSize(const wchar_t* type, const wchar_t* name) override;
  BOOL GetRawBuffer(const wchar_t* type, const wchar_t* name, void* buffer, size_t size) override;

 private:
  SStringA PathOf(const wchar_t* type, const wchar_t* name) const;
  SStringA m_folder;
  std::map<SStringW, SStringA> m_files;  // "TYPE:NAME" upper case -> path
};

// Splits "TYPE:NAME" at its first colon; FALSE without one.
BOOL ParseResID(const SStringW& resId, SStringW& type, SStringW& name);

// The providers of the application, searched newest first.
class SResProviderMgr {
 public:
  virtual ~SResProviderMgr();
  // uidef: the id of the UI definition to load and install from this provider (null: none).
  void AddResProvider(IResProvider* provider, const wchar_t* uidef = L"uidef:xml_init");
  void RemoveResProvider(IResProvider* provider);
  void RemoveAllResProviders();
  IResProvider* GetHeadResProvider() const;

  BOOL HasResource(const wchar_t* type, const wchar_t* name) const;
  size_t GetRawBufferSize(const wchar_t* type, const wchar_t* name) const;
  BOOL GetRawBuffer(const wchar_t* type, const wchar_t* name, void* buffer, size_t size) const;
  BOOL GetRawBuffer(const SStringW& resId, std::vector<BYTE>& data) const;
  BOOL GetRawBuffer(const wchar_t* type, const wchar_t* name, std::vector<BYTE>& data) const;

  BOOL LoadXmlDocment(pugi::xml_document& doc, const wchar_t* type, const wchar_t* name) const;
  BOOL LoadXmlDocment(pugi::xml_document& doc, const SStringW& resId) const;
  BOOL LoadXmlDocument(pugi::xml_document& doc, const SStringW& resId) const { return LoadXmlDocment(doc, resId); }
  // A bitmap decoded through the render factory; null when missing or undecodable.
  IBitmap* LoadImage(const wchar_t* type, const wchar_t* name) const;
  IBitmap* LoadImage2(const SStringW& resId) const;
  IImgX* LoadImgX(const wchar_t* type, const wchar_t* name) const;
  // "ICON_LOGO:32": an icon handle at that size (free with DestroyIcon); null when missing.
  HICON LoadIcon(const SStringW& resId) const;
  // Every size an icon resource holds ("ICON_LOGO", any ":size" ignored), each a handle to
  // free with DestroyIcon; empty when missing.
  std::vector<HICON> LoadIconSizes(const SStringW& resId) const;

 protected:
  virtual void OnUiDefLoaded(IResProvider* provider, const SStringW& uidef) {}
  IResProvider* FindProvider(const wchar_t* type, const wchar_t* name) const;

  std::list<SAutoRefPtr<IResProvider>> m_providers;  // newest at the front
};

}  // namespace SOUI
