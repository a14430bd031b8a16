/*
 * Gathers the kernel version, processor and distribution name from uname and the os-release files.
 * Each lookup first asks Override for a test value and turns to the system only when none is set.
 * The raw text then goes through small parsers that keep no state. The overrides are the only
 * shared state, guarded by one mutex and read afresh on each call, so nothing is cached.
 */
#include "machine_info.h"

#include "win/sysinfo.h"

#include <sys/utsname.h>

#include <fstream>
#include <mutex>
#include <optional>

namespace winlayer {
namespace {

// An unset optional means "ask the system", while an empty string is an override in its own right.
struct Sources {
  std::mutex lock;  // guards the overrides below
  std::optional<std::string> osReleasePath;
  std::optional<std::string> kernelRelease;
  std::optional<std::string> machine;
};

Sources& TheSources() {
  static Sources sources;
  return sources;
}

// Returns a copy made under the lock, so the caller can go on using it while another thread
// changes the overrides.
std::optional<std::string> Override(std::optional<std::string> Sources::*field) {
  Sources& s = TheSources();
  std::lock_guard guard(s.lock);
  return s.*field;
}

// When uname fails the result is empty, which ParseKernelRelease turns into version 0.0.0.
std::string UnameField(std::string_view which) {
  utsname u{};
  if (uname(&u) != 0) return {};
  return which == "release" ? u.release : u.machine;
}

// Reads the leading decimal number of text from pos on; false when there is none.
bool ReadNumber(std::string_view text, size_t& pos, DWORD& value) {
  size_t start = pos;
  uint64_t v = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    v = v * 10 + static_cast<unsigned>(text[pos] - '0');
    // Capping at each digit keeps v * 10 far inside 64 bits, so a digit run of any length ends at
    // 4294967295 instead of wrapping.
    if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
    ++pos;
  }
  if (pos == start) return false;
  value = static_cast<DWORD>(v);
  return true;
}

// The value of an os-release line: quoted with shell rules or bare.
std::string UnquoteOsReleaseValue(std::string_view raw) {
  if (raw.empty()) return {};
  char quote = raw.front();
  if (quote != '"' && quote != '\'') return std::string(raw);
  std::string out;
  for (size_t i = 1; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == quote) break;
    // Inside double quotes a backslash escapes only these four characters; before any other it
    // stays in the text. Single quotes have no escapes.
    if (quote == '"' && c == '\\' && i + 1 < raw.size()) {
      char next = raw[i + 1];
      if (next == '"' || next == '\\' || next == '$' || next == '`') {
        out += next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// The first PRETTY_NAME line decides, even if its value is empty.
bool PrettyNameFromFile(const std::string& path, std::string& name) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    name = UnquoteOsReleaseValue(std::string_view(line).substr(12));
    return !name.empty();
  }
  return false;
}

}  // namespace

// "6.1.0-18-amd64" gives 6, 1, 0 and revision 18; "6.1-rc3" gives 6, 1, 0 and revision 0, as no
// digit follows the dash.
KernelVersion ParseKernelRelease(std::string_view release) {
  KernelVersion v;
  size_t pos = 0;
  DWORD* parts[] = {&v.major, &v.minor, &v.build};
  for (int i = 0; i < 3; ++i) {
    if (!ReadNumber(release, pos, *parts[i])) return v;
    if (i < 2) {
      if (pos >= release.size() || release[pos] != '.') break;
      ++pos;
    }
  }
  size_t dash = release.find('-');
  if (dash != std::string_view::npos) {
    size_t p = dash + 1;
    ReadNumber(release, p, v.revision);
  }
  return v;
}

KernelVersion CurrentKernelVersion() {
  std::optional<std::string> release = Override(&Sources::kernelRelease);
  return ParseKernelRelease(release ? *release : UnameField("release"));
}

std::string MachineName() {
  std::optional<std::string> machine = Override(&Sources::machine);
  return machine ? *machine : UnameField("machine");
}

WORD ProcessorArchitectureOf(std::string_view machine) {
  if (machine == "x86_64" || machine == "amd64") return PROCESSOR_ARCHITECTURE_AMD64;
  if (machine == "aarch64" || machine == "arm64") return PROCESSOR_ARCHITECTURE_ARM64;
  if (machine == "ia64") return PROCESSOR_ARCHITECTURE_IA64;
  if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")
    return PROCESSOR_ARCHITECTURE_INTEL;
  // Has to come after the exact test for "arm64", which starts with "arm" too.
  if (machine.rfind("arm", 0) == 0) return PROCESSOR_ARCHITECTURE_ARM;
  return PROCESSOR_ARCHITECTURE_UNKNOWN;
}

bool OsPrettyName(std::string& name) {
  if (std::optional<std::string> path = Override(&Sources::osReleasePath))
    return PrettyNameFromFile(*path, name);
  return PrettyNameFromFile("/etc/os-release", name) ||
         PrettyNameFromFile("/usr/lib/os-release", name);
}

}  // namespace winlayer

void WinSysInfoSetSourcesForTesting(const char* osReleasePath, const char* kernelRelease,
                                    const char* machine) {
  auto& s = winlayer::TheSources();
  std::lock_guard guard(s.lock);
  auto set = [](std::optional<std::string>& field, const char* value) {
    if (value) field = value; else field.reset();
  };
  set(s.osReleasePath, osReleasePath);
  set(s.kernelRelease, kernelRelease);
  set(s.machine, machine);
}
