#pragma once
// The catalogue of image formats the engine knows and the output density choices.
// Both tables are fixed; lookups compare texts exactly (no case folding, no trimming).

#include "soui/SString.h"

#include <cstdint>
#include <map>
#include <vector>

// One catalogue row. Copies share their texts by reference count.
struct ImgFormatInfo {
  int32_t id = 0;
  SOUI::SStringW ext;   // lower case, without the dot
  SOUI::SStringW name;  // upper case; the name handed to the engine and stored in the settings
  int32_t readable = 0;
  int32_t writable = 0;
};

// Id of the row that failed lookups return (empty texts, both flags 0).
inline constexpr int32_t kFormatNotFoundId = 92;

// One density choice; dpi -1 keeps the source's density.
struct ImgDpiInfo {
  int32_t dpi = 0;
  SOUI::SStringW label;
};

// The writable rows in catalogue order (the order of the output-format selector).
std::vector<ImgFormatInfo> GetOutputFormatList();
// The readable rows in catalogue order.
std::vector<ImgFormatInfo> GetInputFormatList();
// Lower-case extension of every readable row -> its upper-case format name.
std::map<SOUI::SStringW, SOUI::SStringW> GetInputExtensionMap();

ImgFormatInfo FindFormatById(int32_t id);
// ext is the lower-case extension without the dot; "HEIC" finds nothing.
ImgFormatInfo FindFormatByExtension(const SOUI::SStringW& ext);
// Position in the output list, or -1.
int IndexOfOutputFormat(const SOUI::SStringW& name);

const std::vector<ImgDpiInfo>& GetDpiList();
// Position in the density list, or -1.
int IndexOfDpi(int32_t dpi);
