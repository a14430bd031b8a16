/*
 * Turns shortcut text such as "ctrl+f5" into a packed DWORD, with the key code in the low word and
 * the modifier bits in the high word, and formats a stored key back to text. Both directions share
 * one table of key names. The manager keeps a list of targets for each value of GetAcc(), in order
 * of registration, and offers a pressed key to them from the newest to the oldest until one
 * reports it handled.
 */
#include "soui/SAccelerator.h"

#include <algorithm>
#include <cwchar>

#include "soui/SAttrUtil.h"

namespace SOUI {
namespace {

struct KeyName {
  const wchar_t* name;
  UINT vk;
};
// FormatHotkey writes the first entry that matches a code, so order matters for keys with two
// names: VK_ESCAPE comes out as "esc", not "escape".
constexpr KeyName kKeys[] = {
    {L"esc", VK_ESCAPE},    {L"escape", VK_ESCAPE}, {L"enter", VK_RETURN}, {L"return", VK_RETURN},
    {L"tab", VK_TAB},       {L"space", VK_SPACE},   {L"back", VK_BACK},    {L"backspace", VK_BACK},
    {L"del", VK_DELETE},    {L"delete", VK_DELETE}, {L"ins", VK_INSERT},   {L"insert", VK_INSERT},
    {L"home", VK_HOME},     {L"end", VK_END},       {L"pgup", VK_PRIOR},   {L"pageup", VK_PRIOR},
    {L"pgdn", VK_NEXT},     {L"pagedown", VK_NEXT}, {L"left", VK_LEFT},    {L"right", VK_RIGHT},
    {L"up", VK_UP},         {L"down", VK_DOWN},     {L"pause", VK_PAUSE},  {L"apps", VK_APPS},
};

UINT KeyFromName(const SStringW& name) {
  if (name.GetLength() == 1) {
    wchar_t ch = name[0];
    // Virtual key codes of letters and digits equal their uppercase ASCII codes, so "c" gives 'C'.
    if (ch >= L'a' && ch <= L'z') return ch - L'a' + 'A';
    if ((ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9')) return ch;
  }
  if ((name[0] == L'f' || name[0] == L'F') && name.GetLength() <= 3) {
    // "f5" parses 5 and gives VK_F1 + 4; a number outside 1 to 12 goes on to the table, so "f13"
    // ends as 0.
    int n = static_cast<int>(std::wcstol(name.c_str() + 1, nullptr, 10));
    if (n >= 1 && n <= 12) return VK_F1 + n - 1;
  }
  for (const KeyName& key : kKeys)
    if (name.CompareNoCase(key.name) == 0) return key.vk;
  return 0;
}

}  // namespace

SAccelerator::SAccelerator(UINT key, bool ctrl, bool alt, bool shift)
    : m_key(static_cast<WORD>(key)),
      m_modifier(static_cast<WORD>((ctrl ? kAccCtrl : 0) | (alt ? kAccAlt : 0) | (shift ? kAccShift : 0))) {}

DWORD SAccelerator::TranslateAccelKey(const wchar_t* text) {
  if (!text) return 0;
  SStringW parts[5];
  int n = SplitString(SStringW(text), L'+', parts, 5);
  WORD modifiers = 0;
  UINT key = 0;
  // Modifiers may stand in any order, while the last key part wins: "a+b" gives B.
  for (int i = 0; i < n; ++i) {
    if (parts[i].CompareNoCase(L"ctrl") == 0) modifiers |= kAccCtrl;
    else if (parts[i].CompareNoCase(L"alt") == 0) modifiers |= kAccAlt;
    else if (parts[i].CompareNoCase(L"shift") == 0) modifiers |= kAccShift;
    else if (!parts[i].IsEmpty()) key = KeyFromName(parts[i]);
  }
  // Modifiers alone, or an unknown name as the last key part, give 0 for "no shortcut".
  if (!key) return 0;
  return MAKELONG(key, modifiers);
}

SStringW SAccelerator::FormatHotkey() const {
  SStringW out;
  if (m_modifier & kAccCtrl) out += L"Ctrl+";
  if (m_modifier & kAccAlt) out += L"Alt+";
  if (m_modifier & kAccShift) out += L"Shift+";
  if ((m_key >= 'A' && m_key <= 'Z') || (m_key >= '0' && m_key <= '9')) out += static_cast<wchar_t>(m_key);
  else if (m_key >= VK_F1 && m_key <= VK_F12) out.AppendFormat(L"F%d", m_key - VK_F1 + 1);
  else
    for (const KeyName& key : kKeys)
      if (key.vk == m_key) {
        out += key.name;
        break;
      }
  return out;
}

void SAcceleratorMgr::RegisterAccelerator(const IAccelerator& acc, IAcceleratorTarget* target) {
  auto& targets = m_targets[acc.GetAcc()];
  // Registering a target twice keeps its first place in the list, so it is not called twice for
  // one press.
  if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
}

void SAcceleratorMgr::UnregisterAccelerator(const IAccelerator& acc, IAcceleratorTarget* target) {
  auto it = m_targets.find(acc.GetAcc());
  if (it == m_targets.end()) return;
  it->second.erase(std::remove(it->second.begin(), it->second.end(), target), it->second.end());
  if (it->second.empty()) m_targets.erase(it);
}

void SAcceleratorMgr::UnregisterAccelerators(IAcceleratorTarget* target) {
  for (auto it = m_targets.begin(); it != m_targets.end();) {
    it->second.erase(std::remove(it->second.begin(), it->second.end(), target), it->second.end());
    // Erasing a map entry invalidates its iterator, so the walk goes on from the one erase
    // returns.
    it = it->second.empty() ? m_targets.erase(it) : std::next(it);
  }
}

BOOL SAcceleratorMgr::ProcessAccelerator(const IAccelerator& acc) {
  auto it = m_targets.find(acc.GetAcc());
  if (it == m_targets.end()) return FALSE;
  // Walks a reversed copy, because a handler may register or unregister targets and change the
  // stored list during the loop.
  std::vector<IAcceleratorTarget*> targets(it->second.rbegin(), it->second.rend());
  for (IAcceleratorTarget* target : targets)
    if (target->OnAcceleratorPressed(acc)) return TRUE;
  return FALSE;
}

}  // namespace SOUI
