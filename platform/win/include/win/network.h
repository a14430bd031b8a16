#pragma once
// The internet-connected test.
//
// Linux has no connection manager API every desktop shares; the state is read from the
// kernel's routing tables: connected when an interface other than loopback carries a usable
// default route (IPv4 or IPv6). Such a route says the machine can reach beyond its own
// network, which is what the program asks; it does not prove that a server answers.

#include "win/types.h"

#define INTERNET_CONNECTION_MODEM 0x01
#define INTERNET_CONNECTION_LAN 0x02
#define INTERNET_CONNECTION_PROXY 0x04
#define INTERNET_RAS_INSTALLED 0x10
#define INTERNET_CONNECTION_OFFLINE 0x20
#define INTERNET_CONNECTION_CONFIGURED 0x40

// TRUE with INTERNET_CONNECTION_LAN (plus _PROXY when a proxy variable is set) when a
// default route exists; FALSE with INTERNET_CONNECTION_OFFLINE otherwise.
BOOL InternetGetConnectedState(LPDWORD flags, DWORD reserved);

// --- Linux layer ---
// The same decision from the texts of /proc/net/route and /proc/net/ipv6_route (either may
// be null), for callers and tests that bring their own tables.
BOOL WinConnectedStateFromRoutes(const char* ipv4Routes, const char* ipv6Routes, LPDWORD flags);
