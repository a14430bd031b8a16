#pragma once
// A fresh folder under the system temporary folder, removed with everything in it when the
// fixture goes out of scope. Paths are UTF-8 (std::string) and wide (std::wstring).

#include <string>

namespace qpxtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a trailing "/".
  const std::string& Path() const { return m_path; }
  std::wstring WPath() const;
  // Path() + "/" + name.
  std::string File(const std::string& name) const;
  std::wstring WFile(const std::string& name) const;

  // Writes bytes to a file below the folder (creating sub-folders) and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string m_path;
};

// Whole contents of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);

// A file of the repository's test data (read only): tests/data/<relative>.
std::string TestDataPath(const std::string& relative);

// The program folder of the build (the executable and its companion libraries).
std::string ProgramDir();

// UTF-8 <-> wide without depending on the code under test.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

}  // namespace qpxtest
