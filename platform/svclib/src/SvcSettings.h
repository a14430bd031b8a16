#pragma once
// The local services' settings file: UTF-8 INI text, "[section]" lines and "key=value" lines;
// sections and keys match without regard to case; blanks around keys and values are
// dropped unless the value is in double quotes, which are removed and keep the text inside
// exactly; lines starting with ";" or "#" are comments. The first of a repeated key wins.

#include <map>
#include <string>

namespace svc {

class SvcSettings {
 public:
  // False when the file cannot be read.
  bool Load(const std::string& path);
  void LoadText(const std::string& text);

  // Empty when absent.
  std::string Get(const std::string& section, const std::string& key) const;
  bool Has(const std::string& section, const std::string& key) const;

 private:
  static std::string Lower(std::string text);
  std::map<std::string, std::string> m_values;  // "section\nkey" in lower case -> value
};

}  // namespace svc
