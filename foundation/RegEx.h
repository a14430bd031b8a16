#pragma once
// Sub-match texts of a pattern over boost.regex, with the library's exceptions turned into the
// object's error text. Wide (every match) and 8-bit (first match) instances.

#include "foundation/Charset.h"
#include "foundation/UniteBase.h"

#include <boost/regex.hpp>
#include <boost/smart_ptr/bad_weak_ptr.hpp>

#include <exception>
#include <string>
#include <vector>

template <class S>
struct RegExTypes;
template <>
struct RegExTypes<std::wstring> {
  using Regex = boost::wregex;
  using Match = boost::match_results<std::wstring::const_iterator>;
  static constexpr const wchar_t* kName = L"CRegEx<wstring>";
};
template <>
struct RegExTypes<std::string> {
  using Regex = boost::regex;
  using Match = boost::match_results<std::string::const_iterator>;
  static constexpr const wchar_t* kName = L"CRegEx<string>";
};

template <class S, class R = typename RegExTypes<S>::Regex,
          class M = typename RegExTypes<S>::Match>
class CRegEx : public CUniteBase {
 public:
  ~CRegEx() override = default;

  // One list per match: the whole match, then every group (empty when it took no part).
  // True when at least one match was collected, also when the search failed later on.
  bool fetchAll(std::vector<std::vector<S>>& matches, S pattern, S text);
  // The sub-match texts of the first match.
  bool fetch(std::vector<S>& groups, S pattern, S text);
  // Fills an empty pattern or text from the defaults; false when one stays empty.
  bool CheckArgs(S& pattern, S& text) const;
  // The first group of the first match; empty without a match or without a group.
  S FirstGroup(S pattern, S text);

 private:
  static void AppendGroups(const M& match, std::vector<S>& groups);
  // Records the exception in flight; called from a catch block only.
  void RecordError(const wchar_t* operation);

  S m_defaultText;
  S m_defaultPattern;
};

template <class S, class R, class M>
bool CRegEx<S, R, M>::CheckArgs(S& pattern, S& text) const {
  if (pattern.empty() && m_defaultPattern.empty()) return false;
  if (text.empty() && m_defaultText.empty()) return false;
  if (pattern.empty()) pattern = m_defaultPattern;
  if (text.empty()) text = m_defaultText;
  return true;
}

template <class S, class R, class M>
void CRegEx<S, R, M>::AppendGroups(const M& match, std::vector<S>& groups) {
  for (size_t i = 0; i < match.size(); ++i)
    groups.push_back(match[i].matched ? S(match[i].first, match[i].second) : S());
}

template <class S, class R, class M>
void CRegEx<S, R, M>::RecordError(const wchar_t* operation) {
  try {
    throw;
  } catch (const boost::regex_error& error) {
    m_errText.Format(L"fetch boost::bad_expression %s", ExceptionTextToWide(error).c_str());
  } catch (const boost::bad_weak_ptr& error) {
    m_errText.Format(L"fetch boost::bad_weak_ptr %s", ExceptionTextToWide(error).c_str());
  } catch (const boost::exception&) {
    std::wstring name = std::wstring(RegExTypes<S>::kName) + L"::" + operation;
    m_errText.Format(L"boost::exception %s", name.c_str());
  } catch (const std::exception& error) {
    m_errText.Format(L"fetch std::exception %s", ExceptionTextToWide(error).c_str());
  }
}

template <class S, class R, class M>
bool CRegEx<S, R, M>::fetchAll(std::vector<std::vector<S>>& matches, S pattern, S text) {
  if (!CheckArgs(pattern, text)) return false;
  matches.clear();
  try {
    R expression(pattern);
    // The iterator steps past an empty match instead of finding it again forever.
    boost::regex_iterator<typename S::const_iterator, typename R::value_type,
                          typename R::traits_type>
        it(text.cbegin(), text.cend(), expression), end;
    for (; it != end; ++it) {
      std::vector<S> groups;
      AppendGroups(*it, groups);
      matches.push_back(std::move(groups));
    }
  } catch (...) {
    RecordError(L"fetchAll");
  }
  return !matches.empty();
}

template <class S, class R, class M>
bool CRegEx<S, R, M>::fetch(std::vector<S>& groups, S pattern, S text) {
  if (!CheckArgs(pattern, text)) return false;
  groups.clear();
  try {
    R expression(pattern);
    M match;
    if (!boost::regex_search(text.cbegin(), text.cend(), match, expression)) return false;
    AppendGroups(match, groups);
    return true;
  } catch (...) {
    RecordError(L"fetch");
    return false;
  }
}

template <class S, class R, class M>
S CRegEx<S, R, M>::FirstGroup(S pattern, S text) {
  if (!CheckArgs(pattern, text)) return S();
  std::vector<S> groups;
  if (!fetch(groups, pattern, text) || groups.size() < 2) return S();
  return groups[1];
}

extern template class CRegEx<std::wstring>;
extern template class CRegEx<std::string>;
