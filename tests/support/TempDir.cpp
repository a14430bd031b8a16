/*
 * Gives a test its own folder on disk, and helpers that read files, find the test data and program
 * folders and convert between UTF-8 and wide strings. The wide path getters build on the UTF-8
 * ones through Widen.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qpxtest {

TempDir::TempDir() {
  // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
  std::string pattern = (fs::temp_directory_path() / "qpxtest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  // With ec given, remove_all reports a failure there instead of throwing; an exception leaving a
  // destructor would end the process.
  std::error_code ec;
  fs::remove_all(m_path, ec);
}

std::wstring TempDir::WPath() const { return Widen(m_path); }

std::string TempDir::File(const std::string& name) const { return m_path + "/" + name; }

std::wstring TempDir::WFile(const std::string& name) const { return Widen(File(name)); }

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::string path = File(name);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link still counts as existing.
  return fs::exists(fs::symlink_status(path, ec));
}

std::string TestDataPath(const std::string& relative) {
  return std::string(QPX_TESTDATA_DIR) + "/" + relative;
}

std::string ProgramDir() {
  const char* bin = std::getenv("QPX_BIN_DIR");
  // A variable that is set but empty counts as unset and falls through to the build's default.
  if (bin && *bin) return bin;
#ifdef QPX_BIN_DIR_DEFAULT
  return QPX_BIN_DIR_DEFAULT;
#else
  return {};
#endif
}

// Decodes one code point into each wchar_t, which needs a 32-bit wchar_t and well-formed input.
// The lead byte gives the length and the top bits: for the bytes C3 A9 (hex), C3 >> 5 is 6, so len
// is 2, cp starts as 3 and becomes 3 << 6 | 29 = E9.
std::wstring Widen(const std::string& utf8) {
  std::wstring out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    wchar_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3f);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Takes each wchar_t as a whole code point and picks the byte count by range. 20AC (hex) lies
// below 10000, so it becomes three bytes: E2, 82, AC.
std::string Narrow(const std::wstring& wide) {
  std::string out;
  for (wchar_t w : wide) {
    uint32_t c = static_cast<uint32_t>(w);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
  return out;
}

}  // namespace qpxtest
