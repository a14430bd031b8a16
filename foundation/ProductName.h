#pragma once
// The product's display name: the main window's title (which a second start looks for), the
// web dialogs' default title and the product folder below the output folder.

inline constexpr const wchar_t* kProductDisplayName = L"Qorvapix";
