#pragma once
// Keyboard accelerators: a key with its modifiers, parsed from texts such as "ctrl+shift+a".

#include <map>
#include <vector>

#include "soui/SString.h"
#include "win/windows.h"

namespace SOUI {

enum { kAccShift = 0x01, kAccCtrl = 0x02, kAccAlt = 0x04 };

struct IAccelerator {
  virtual ~IAccelerator() = default;
  virtual WORD GetModifier() const = 0;
  virtual WORD GetKey() const = 0;
  virtual DWORD GetAcc() const = 0;
};

struct IAcceleratorTarget {
  // TRUE when the target handled the key (it is then not dispatched).
  virtual BOOL OnAcceleratorPressed(const IAccelerator& acc) = 0;
};

class SAccelerator : public IAccelerator {
 public:
  explicit SAccelerator(DWORD acc) : m_key(LOWORD(acc)), m_modifier(HIWORD(acc)) {}
  SAccelerator(UINT key, bool ctrl, bool alt, bool shift);
  WORD GetModifier() const override { return m_modifier; }
  WORD GetKey() const override { return m_key; }
  DWORD GetAcc() const override { return MAKELONG(m_key, m_modifier); }
  SStringW FormatHotkey() const;
  // "ctrl+alt+f1" -> MAKELONG(vk, modifiers); 0 when the text names no key.
  static DWORD TranslateAccelKey(const wchar_t* text);

 private:
  WORD m_key;
  WORD m_modifier;
};

struct IAcceleratorMgr {
  virtual ~IAcceleratorMgr() = default;
  virtual void RegisterAccelerator(const IAccelerator& acc, IAcceleratorTarget* target) = 0;
  virtual void UnregisterAccelerator(const IAccelerator& acc, IAcceleratorTarget* target) = 0;
  virtual void UnregisterAccelerators(IAcceleratorTarget* target) = 0;
};

// The accelerators of one host.
class SAcceleratorMgr : public IAcceleratorMgr {
 public:
  void RegisterAccelerator(const IAccelerator& acc, IAcceleratorTarget* target) override;
  void UnregisterAccelerator(const IAccelerator& acc, IAcceleratorTarget* target) override;
  void UnregisterAccelerators(IAcceleratorTarget* target) override;
  // Offers the key to its targets, newest first; TRUE when one handled it.
  BOOL ProcessAccelerator(const IAccelerator& acc);

 private:
  std::map<DWORD, std::vector<IAcceleratorTarget*>> m_targets;
};

}  // namespace SOUI
