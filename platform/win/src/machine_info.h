#pragma once
// What the layer knows about the machine: kernel version, processor and distribution name.
// Shared by the registry's machine values and the system information calls. Private.

#include "utf8.h"
#include "win/types.h"

#include <string>
#include <string_view>

namespace winlayer {

struct KernelVersion {
  DWORD major = 0;
  DWORD minor = 0;
  DWORD build = 0;     // the patch level
  DWORD revision = 0;  // the number after the first "-", else 0
};

// Reads "major.minor.patch[-N...]"; missing parts stay 0.
KernelVersion ParseKernelRelease(std::string_view release);
KernelVersion CurrentKernelVersion();

// uname's machine name ("x86_64", "aarch64", ...).
std::string MachineName();
WORD ProcessorArchitectureOf(std::string_view machine);

// PRETTY_NAME of os-release (/etc/os-release, else /usr/lib/os-release), quotes and
// escapes removed. False when no file can be read or it names none.
bool OsPrettyName(std::string& name);

}  // namespace winlayer
