// The internet-connected test from the kernel's routing tables.

#include "win/network.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT: an "unreachable" default

// A file that cannot be opened gives an empty string, which the parsers below take as a table
// without routes.
std::string ReadFile(const char* path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// /proc/net/route: "Iface Destination Gateway Flags ..." with hex fields, one header line.
bool HasIpv4Default(const std::string& table) {
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string iface, dest, gateway, flags;
    // Blank or cut-off lines are skipped instead of ending the search.
    if (!(f >> iface >> dest >> gateway >> flags)) continue;
    // The flags are hex without a prefix: "0003" has the up bit and not the reject bit, so it
    // counts, while "0201" has both and does not.
    const unsigned fl = static_cast<unsigned>(std::strtoul(flags.c_str(), nullptr, 16));
    if (iface != "lo" && dest == "00000000" && (fl & kRouteUp) && !(fl & kRouteReject)) return true;
  }
  return false;
}

// /proc/net/ipv6_route: "dest destlen src srclen nexthop metric refcnt use flags iface".
bool HasIpv6Default(const std::string& table) {
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string dest, destLen, src, srcLen, hop, metric, ref, use, flags, iface;
    if (!(f >> dest >> destLen >> src >> srcLen >> hop >> metric >> ref >> use >> flags >> iface)) continue;
    const unsigned fl = static_cast<unsigned>(std::strtoul(flags.c_str(), nullptr, 16));
    // A default route has prefix length 00 and an all-zero destination of 32 hex digits. Flags of
    // "00200200" would fail twice, with the up bit clear and the reject bit set.
    if (iface != "lo" && destLen == "00" && dest == std::string(32, '0') && (fl & kRouteUp) &&
        !(fl & kRouteReject))
      return true;
  }
  return false;
}

bool ProxyConfigured() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as no proxy.
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

// Works on table text handed in, so it can run without the real /proc files. A null table counts
// as empty, and one default route in either family is enough. The flags pointer is optional.
BOOL WinConnectedStateFromRoutes(const char* ipv4Routes, const char* ipv6Routes, LPDWORD flags) {
  const bool connected = (ipv4Routes && HasIpv4Default(ipv4Routes)) || (ipv6Routes && HasIpv6Default(ipv6Routes));
  DWORD f = connected ? INTERNET_CONNECTION_LAN : INTERNET_CONNECTION_OFFLINE;
  if (connected && ProxyConfigured()) f |= INTERNET_CONNECTION_PROXY;
  if (flags) *flags = f;
  return connected ? TRUE : FALSE;
}

// Sends nothing over the network: a default route counts as connected even when no host answers.
BOOL InternetGetConnectedState(LPDWORD flags, DWORD) {
  const std::string v4 = ReadFile("/proc/net/route");
  const std::string v6 = ReadFile("/proc/net/ipv6_route");
  return WinConnectedStateFromRoutes(v4.c_str(), v6.c_str(), flags);
}
