#pragma once
// The toolkit's objects (controls and skins): a class name with a base chain, an object kind,
// attributes and an XML initialisation. Reference counted.

#include <pugixml.hpp>

#include "soui/ObjRef.h"
#include "soui/SAttrUtil.h"
#include "soui/SString.h"
#include "soui/SUnreadAttributes.h"
#include "win/codepage.h"
#include "win/error.h"

namespace SOUI {

// Object kinds, as factories report them.
enum SObjectType { Undef = 0, Window = 1, Skin = 2, Layout = 3, LayoutParam = 4, UserType = 5 };

// XML is pugixml in its UTF-8 mode (the system library's build): texts cross to the toolkit's
// wide strings through these two.
inline SStringW XmlW(const char* text) { return S_CA2W(SStringA(text), CP_UTF8); }
inline SStringA XmlA(const SStringW& text) { return S_CW2A(text, CP_UTF8); }

// Class names compare without regard to case (layouts write "comboboxEx", code asks "comboboxex").
bool SClassNameEquals(const wchar_t* a, const wchar_t* b);

class SObject : public IObjRef {
 public:
  static const wchar_t* GetClassName() { return L"object"; }
  static const wchar_t* BaseClassName() { return nullptr; }
  static int GetClassType() { return Undef; }
  static BOOL IsClassName(const wchar_t* name) { return SClassNameEquals(name, GetClassName()); }

  virtual const wchar_t* GetObjectClass() const { return GetClassName(); }
  virtual int GetObjectType() const { return GetClassType(); }
  virtual BOOL IsClass(const wchar_t* name) const { return IsClassName(name); }

  // Result convention: S_OK applied (a window repaints), S_FALSE applied quietly, E_NOTIMPL
  // not known at this level (passes to the base), any other E_* refused.
  virtual HRESULT SetAttribute(const SStringW& name, const SStringW& value, BOOL loading);
  HRESULT SetAttribute(const wchar_t* name, const wchar_t* value, BOOL loading = FALSE) {
    return SetAttribute(SStringW(name), SStringW(value), loading);
  }
  // Applies every attribute of the node, then OnInitFinished.
  virtual BOOL InitFromXml(pugi::xml_node node);
  virtual void OnInitFinished(pugi::xml_node node) {}
  // Returned by SetAttribute when no level knew the name (noted for a recorder).
  virtual HRESULT DefAttributeProc(const SStringW& name, const SStringW& value, BOOL loading) {
    SUnreadAttributes::Note(GetObjectClass(), name, value, SUnreadAttributes::Kind::Unknown);
    return E_FAIL;
  }

  virtual int GetID() const { return 0; }
  virtual const wchar_t* GetName() const { return L""; }
};

}  // namespace SOUI

// In a class body: the class's element name, its base class and kind (0 inherits the base's).
#define SOUI_CLASS_NAME_EX(theClass, baseClass, name, kind)                                   \
 public:                                                                                      \
  typedef baseClass __baseCls;                                                                \
  static const wchar_t* GetClassName() { return name; }                                       \
  static const wchar_t* BaseClassName() { return baseClass::GetClassName(); }                 \
  static int GetClassType() {                                                                 \
    int k = kind;                                                                             \
    return k ? k : baseClass::GetClassType();                                                 \
  }                                                                                           \
  static BOOL IsClassName(const wchar_t* n) {                                                 \
    return ::SOUI::SClassNameEquals(n, GetClassName()) || baseClass::IsClassName(n);          \
  }                                                                                           \
  const wchar_t* GetObjectClass() const override { return GetClassName(); }                   \
  int GetObjectType() const override { return GetClassType(); }                               \
  BOOL IsClass(const wchar_t* n) const override { return IsClassName(n); }

#define SOUI_CLASS_NAME(theClass, baseClass, name) SOUI_CLASS_NAME_EX(theClass, baseClass, name, 0)

// Attribute maps: SOUI_ATTRS_BEGIN() ... entries ... SOUI_ATTRS_END(). An entry that matches
// the name (without regard to case) returns its result; the rest go to the base class.
#define SOUI_ATTRS_BEGIN()                                                                     \
 public:                                                                                       \
  HRESULT SetAttribute(const ::SOUI::SStringW& strAttribName, const ::SOUI::SStringW& strValue, \
                       BOOL bLoading) override {                                               \
    SOUI_ATTRS_FRAME_(__baseCls::SetAttribute(strAttribName, strValue, bLoading))

#define SOUI_ATTRS_END()                                                       \
  else {                                                                       \
    return passOn();                                                           \
  }                                                                            \
  return hRet;                                                                 \
  }                                                                            \
  using __baseCls::SetAttribute;

// A map as a function of its own name, for one step of a longer SetAttribute or for a class
// outside the object tree: names it does not know give E_NOTIMPL.
#define SOUI_ATTRS_FUNC_BEGIN(func)                                                            \
  HRESULT func(const ::SOUI::SStringW& strAttribName, const ::SOUI::SStringW& strValue,        \
               BOOL bLoading) {                                                                \
    SOUI_ATTRS_FRAME_(E_NOTIMPL)

#define SOUI_ATTRS_FUNC_END()                                                  \
  else {                                                                       \
    return passOn();                                                           \
  }                                                                            \
  return hRet;                                                                 \
  }

// The maps' common start: the result, and where a name this level does not know goes.
#define SOUI_ATTRS_FRAME_(passOnExpr)                                         \
  HRESULT hRet = E_NOTIMPL;                                                   \
  (void)bLoading;                                                             \
  auto passOn = [&]() -> HRESULT { return passOnExpr; };                      \
  if (false) {                                                                \
  }

// An entry whose handler decides: HRESULT fn(const SStringW& value, BOOL loading).
// E_NOTIMPL from the handler passes the attribute on, as for a name the map does not know.
#define ATTR_CUSTOM(attribname, func)                                                  \
  else if (strAttribName.CompareNoCase(attribname) == 0) {                             \
    hRet = func(strValue, bLoading);                                                   \
    if (hRet == E_NOTIMPL) return passOn();                                            \
  }

#define ATTR_INT(attribname, varname, allredraw)                       \
  else if (strAttribName.CompareNoCase(attribname) == 0) {             \
    varname = ::SOUI::ParseInt(strValue);                              \
    hRet = (allredraw) ? S_OK : S_FALSE;                               \
  }

#define ATTR_BOOL(attribname, varname, allredraw)                      \
  else if (strAttribName.CompareNoCase(attribname) == 0) {             \
    varname = ::SOUI::ParseBool(strValue);                             \
    hRet = (allredraw) ? S_OK : S_FALSE;                               \
  }

#define ATTR_STRINGW(attribname, varname, allredraw)                   \
  else if (strAttribName.CompareNoCase(attribname) == 0) {             \
    varname = ::SOUI::ResolveNamedString(strValue);                    \
    hRet = (allredraw) ? S_OK : S_FALSE;                               \
  }

// The value as written (names, ids, file names): no named-string lookup.
#define ATTR_STRINGW_RAW(attribname, varname, allredraw)               \
  else if (strAttribName.CompareNoCase(attribname) == 0) {             \
    varname = strValue;                                                \
    hRet = (allredraw) ? S_OK : S_FALSE;                               \
  }

#define ATTR_FLOAT(attribname, varname, allredraw)                     \
  else if (strAttribName.CompareNoCase(attribname) == 0) {             \
    varname = ::SOUI::ParseFloat(strValue);                            \
    hRet = (allredraw) ? S_OK : S_FALSE;                               \
  }

#define ATTR_POINT(attribname, varname, allredraw)                     \
  else if (strAttribName.CompareNoCase(attribname) == 0) {             \
    varname = ::SOUI::ParsePoint(strValue);                            \
    hRet = (allredraw) ? S_OK : S_FALSE;                               \
  }

#define ATTR_COLOR(attribname, varname, allredraw)                     \
  else if (strAttribName.CompareNoCase(attribname) == 0) {             \
    varname = ::SOUI::ParseColor(strValue);                            \
    hRet = (allredraw) ? S_OK : S_FALSE;                               \
  }

#define ATTR_LAYOUTSIZE(attribname, varname, allredraw)                \
  else if (strAttribName.CompareNoCase(attribname) == 0) {             \
    varname = ::SOUI::SLayoutSize::fromString(::SOUI::ResolveNamedDim(strValue)); \
    hRet = (allredraw) ? S_OK : S_FALSE;                               \
  }

#define ATTR_RECT(attribname, varname, allredraw)                      \
  else if (strAttribName.CompareNoCase(attribname) == 0) {             \
    varname = ::SOUI::ParseRect(strValue);                             \
    hRet = (allredraw) ? S_OK : S_FALSE;                               \
  }

#define ATTR_SKIN(attribname, varname, allredraw)                      \
  else if (strAttribName.CompareNoCase(attribname) == 0) {             \
    varname = ::SOUI::GETSKIN(strValue, GetScale());                   \
    hRet = (allredraw) ? S_OK : S_FALSE;                               \
  }

// Known and accepted without effect here; a recorder hears of it.
#define ATTR_IGNORE(attribname)                                        \
  else if (strAttribName.CompareNoCase(attribname) == 0) {             \
    ::SOUI::SUnreadAttributes::NoteIgnored(this, strAttribName, strValue); \
    hRet = S_FALSE;                                                    \
  }
