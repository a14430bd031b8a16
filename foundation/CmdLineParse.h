#pragma once
// Builds and reads command lines of named options: /name="value" pairs in ascending order of
// their names, separated by single spaces. The updater reads this format.

#include "foundation/UniteBase.h"

#include <cstddef>
#include <map>
#include <string>

class CCmdLineParse : public CUniteBase {
 public:
  CCmdLineParse() = default;
  // Arguments 1 to argc - 1 joined with single spaces; argument 0, the program, is skipped.
  CCmdLineParse(int argc, const wchar_t* const* argv);
  ~CCmdLineParse() override = default;

  // Stores the name as given. A value with a double quote inside it (past any it begins or
  // ends with) is refused with false and an error text: the written line has no escape, so
  // such a value could add options of its own.
  bool SetValue(const std::wstring& name, const std::wstring& value);
  void BuildCmdLine(std::wstring& cmdLine) const;
  // Refills the map from the text; names are lower-cased, values kept as written. From left
  // to right, an option is "/" and at least one more non-blank character, then "=" (blanks may
  // come before it: then the name is the whole run of non-blanks, else it ends at the run's
  // last "="), then the value: a quoted text up to the next quote, else the non-blanks that
  // follow (maybe none). Linear in the length of the text.
  bool Parse(const std::wstring& text);
  bool ParseSaved() { return Parse(m_cmdLine); }
  // The value without its quotes and outer blanks; the name is matched in lower case.
  bool GetValue(const std::wstring& name, std::wstring& value) const;

 private:
  std::wstring m_cmdLine;
  std::map<std::wstring, std::wstring> m_values;
};

// Position of the first character that is not a double quote, or npos.
size_t FirstNonQuote(const std::wstring& text);
// Position of the last character that is not in set, or npos.
size_t LastNotOf(const std::wstring& text, const std::wstring& set);
