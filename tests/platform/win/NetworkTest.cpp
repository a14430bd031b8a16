/*
 * Checks how the connected state is derived from the text of the Linux IPv4 and IPv6 route tables.
 * Fixed tables cover the decision itself, while one call against the live system checks only that
 * its result and flags agree.
 */
#include <gtest/gtest.h>

#include "win/network.h"

namespace {

const char* kHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// A zero destination with a zero mask is a default route. It counts only if it is up, not rejected
// and not on loopback: flags 0003 include the up bit 0001, 0002 lacks it, and 0201 adds the reject
// bit 0200.
TEST(ConnectedState, ADefaultRouteOnARealInterfaceMeansConnected) {
  struct Case {
    const char* name;
    std::string v4;
    std::string v6;
    bool connected;
  } cases[] = {
      {"ipv4 default via eth0", std::string(kHeader) + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", "", true},
      {"only a local network", std::string(kHeader) + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", "", false},
      {"default via loopback", std::string(kHeader) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", "", false},
      {"default route down", std::string(kHeader) + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", "", false},
      {"unreachable default", std::string(kHeader) + "eth0\t00000000\t00000000\t0201\t0\t0\t100\t00000000\t0\t0\t0\n", "", false},
      {"ipv6 default", std::string(kHeader),
       "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n",
       true},
      {"ipv6 loopback only", "",
       "00000000000000000000000000000001 80 00000000000000000000000000000000 00 00000000000000000000000000000000 00000000 00000002 00000000 80200001 lo\n",
       false},
      {"empty tables", "", "", false},
  };
  for (const auto& c : cases) {
    // Starts with both tested bits set, so the checks also prove that the unwanted one is cleared.
    DWORD flags = 0xFFFF;
    EXPECT_EQ(WinConnectedStateFromRoutes(c.v4.c_str(), c.v6.c_str(), &flags) != FALSE, c.connected) << c.name;
    EXPECT_EQ((flags & INTERNET_CONNECTION_LAN) != 0, c.connected) << c.name;
    EXPECT_EQ((flags & INTERNET_CONNECTION_OFFLINE) != 0, !c.connected) << c.name;
  }
}

TEST(ConnectedState, FlagsMayBeOmitted) {
  // Null tables count as having no routes, and a null flags pointer is accepted.
  EXPECT_FALSE(WinConnectedStateFromRoutes(nullptr, nullptr, nullptr));
  DWORD flags = 0;
  // The answer depends on the machine running the test, so no fixed value is expected.
  const BOOL live = InternetGetConnectedState(&flags, 0);
  EXPECT_EQ(live != FALSE, (flags & INTERNET_CONNECTION_LAN) != 0);
}

}  // namespace
