/*
 * Turns INI text into one flat map and answers look-ups from it. Load reads the whole file and
 * passes it to LoadText, which parses line by line. Get and Has rebuild the map key as LoadText
 * made it, so the lower-casing and the line-feed separator must stay alike in all three.
 */
#include "SvcSettings.h"

#include <fstream>
#include <sstream>

namespace svc {

namespace {

// The trailing set also holds the carriage return, so text with CRLF line ends leaves none behind
// a value.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

std::string SvcSettings::Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool SvcSettings::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  LoadText(text.str());
  return true;
}

void SvcSettings::LoadText(const std::string& input) {
  std::string text = input;
  // A byte order mark left in place would hide a "[" or a key on the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::istringstream lines(text);
  std::string line;
  std::string section;
  while (std::getline(lines, line)) {
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (trimmed.front() == '[') {
      size_t close = trimmed.find(']');
      // "[server]" has its bracket at 7, so 6 characters are taken; without a closing bracket the
      // rest of the line is the name.
      section = Lower(Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    size_t eq = trimmed.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Lower(Trim(trimmed.substr(0, eq)));
    std::string value = Trim(trimmed.substr(eq + 1));
    // A lone quote is both front and back; the size test keeps it as it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // emplace leaves an existing entry alone, which is how the first value wins. getline splits at
    // line feeds, so the separator cannot occur in either part.
    m_values.emplace(section + "\n" + key, value);
  }
}

std::string SvcSettings::Get(const std::string& section, const std::string& key) const {
  auto it = m_values.find(Lower(section) + "\n" + Lower(key));
  return it == m_values.end() ? std::string() : it->second;
}

bool SvcSettings::Has(const std::string& section, const std::string& key) const {
  return m_values.count(Lower(section) + "\n" + Lower(key)) != 0;
}

}  // namespace svc
