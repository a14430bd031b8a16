#pragma once
// The program's version: the one constant behind the version label, the update check and the
// product information the services library reports.

inline constexpr const wchar_t* kProductVersion = L"3.6.7";
// The same without dots, the form the server publishes and the update button compares.
inline constexpr const wchar_t* kProductVersionCompact = L"367";
// The internal name: data folder, services start, machine code.
inline constexpr const wchar_t* kProductInternalName = L"QorvapixCvt";
