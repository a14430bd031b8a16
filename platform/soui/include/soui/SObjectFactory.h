#pragma once
// Object factories keyed by lower-cased element name and kind.

#include <map>
#include <memory>

#include "soui/SObject.h"

namespace SOUI {

class SObjectInfo {
 public:
  SObjectInfo(const wchar_t* name = nullptr, int type = Undef);
  bool operator<(const SObjectInfo& other) const;
  bool IsValid() const { return !mName.IsEmpty() && mType != Undef; }
  SStringW mName;  // lower case
  int mType = Undef;
};

class IObjectFactory {
 public:
  virtual ~IObjectFactory() = default;
  virtual SObject* NewObject() const = 0;
  virtual const wchar_t* BaseClassName() const = 0;
  virtual SObjectInfo GetObjectInfo() const = 0;
  virtual IObjectFactory* Clone() const = 0;
};

template <class T>
class TplSObjectFactory : public IObjectFactory {
 public:
  SObject* NewObject() const override { return new T; }
  const wchar_t* BaseClassName() const override { return T::BaseClassName(); }
  SObjectInfo GetObjectInfo() const override { return SObjectInfo(T::GetClassName(), T::GetClassType()); }
  IObjectFactory* Clone() const override { return new TplSObjectFactory<T>(); }
};

class SObjectFactoryMgr {
 public:
  virtual ~SObjectFactoryMgr() = default;
  // Keeps its own copy. FALSE when a factory is already registered under the key and
  // replace is FALSE.
  BOOL RegisterFactory(const IObjectFactory& factory, BOOL replace = FALSE);
  template <class T>
  BOOL TplRegisterFactory(BOOL replace = FALSE) {
    return RegisterFactory(TplSObjectFactory<T>(), replace);
  }
  BOOL UnregisterFactory(const SObjectInfo& info);
  BOOL HasFactory(const SObjectInfo& info) const;
  // A new object (one reference for the caller), or null with the warning
  // "Warning: no object %s of type:%d in SOUI!!" in the debug output.
  SObject* CreateObject(const SObjectInfo& info) const;
  // The base element name the factory reports, empty when there is no factory.
  SStringW BaseClassNameFromInfo(const SObjectInfo& info) const;

 private:
  std::map<SObjectInfo, std::unique_ptr<IObjectFactory>> m_factories;
};

}  // namespace SOUI
