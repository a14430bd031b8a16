/*
 * Answers format and density questions from fixed tables built on first use. Catalogue() holds the
 * master rows, and InputList() and OutputList() filter it by the readable and writable flags,
 * keeping its order. The id and extension lookups scan the whole catalogue, while the name lookup
 * scans only the writable rows, because its result is a position in the output list. The density
 * table stands apart and follows the same pattern of a static list plus a position search.
 */
#include "conversion/ImgFormat.h"

namespace {

// The order is significant: the output list, and with it the output-format selector,
// follows it.
const std::vector<ImgFormatInfo>& Catalogue() {
  // Columns are id, extension, name, readable, writable. An id is not a position: 32 comes first,
  // 91 sits between 54 and 55, and 19 and 49 are absent. Id 92 must stay unused here, since it
  // marks a failed lookup.
  static const std::vector<ImgFormatInfo> rows = {
      {32, L"jpg", L"JPG", 1, 1},
      {33, L"jpeg", L"JPEG", 1, 1},
      {62, L"png", L"PNG", 1, 1},
      {6, L"bmp", L"BMP", 1, 1},
      {80, L"tif", L"TIF", 1, 1},
      {86, L"webp", L"WEBP", 1, 1},
      {0, L"aai", L"AAI", 1, 1},
      {1, L"art", L"ART", 1, 1},
      {2, L"arw", L"ARW", 1, 0},
      {3, L"avs", L"AVS", 0, 0},
      {4, L"avif", L"AVIF", 1, 0},
      {5, L"bpg", L"BPG", 1, 0},
      {7, L"brf", L"BRF", 0, 1},
      {8, L"cals", L"CALS", 0, 0},
      {9, L"cin", L"CIN", 0, 1},
      {10, L"crw", L"CRW", 1, 0},
      {11, L"cr2", L"CR2", 1, 0},
      {12, L"cr3", L"CR3", 1, 0},
      {13, L"cur", L"CUR", 1, 0},
      {14, L"dcx", L"DCX", 1, 1},
      {15, L"dds", L"DDS", 1, 1},
      {16, L"dib", L"DIB", 1, 0},
      {17, L"dng", L"DNG", 1, 0},
      {18, L"dpx", L"DPX", 1, 0},
      {20, L"exr", L"EXR", 1, 1},
      {21, L"emf", L"EMF", 1, 0},
      {22, L"fax", L"FAX", 1, 0},
      {23, L"fits", L"FITS", 1, 1},
      {24, L"flif", L"FLIF", 1, 1},
      {25, L"gif", L"GIF", 1, 1},
      {26, L"hdr", L"HDR", 1, 1},
      {27, L"hif", L"HIF", 1, 0},
      {28, L"hrz", L"HRZ", 1, 0},
      {29, L"heic", L"HEIC", 1, 0},
      {30, L"ico", L"ICO", 1, 1},
      {31, L"jfif", L"JFIF", 1, 0},
      {34, L"jng", L"JNG", 1, 1},
      {35, L"jp2", L"JP2", 0, 1},
      {36, L"j2c", L"J2C", 1, 1},
      {37, L"j2k", L"J2K", 1, 1},
      {38, L"livp", L"LIVP", 1, 0},
      {39, L"mat", L"MAT", 0, 1},
      {40, L"miff", L"MIFF", 1, 1},
      {41, L"mng", L"MNG", 1, 1},
      {42, L"mpc", L"MPC", 1, 1},
      {43, L"mrw", L"MRW", 1, 0},
      {44, L"mtv", L"MTV", 1, 1},
      {45, L"nef", L"NEF", 1, 0},
      {46, L"orf", L"ORF", 1, 0},
      {47, L"otb", L"OTB", 1, 1},
      {48, L"pam", L"PAM", 1, 1},
      {50, L"pbm", L"PBM", 0, 1},
      {51, L"pcd", L"PCD", 1, 0},
      {52, L"pcds", L"PCDS", 1, 0},
      {53, L"pcx", L"PCX", 1, 1},
      {54, L"pdf", L"PDF", 0, 1},
      {91, L"xpm", L"XPM", 1, 1},
      {55, L"pef", L"PEF", 1, 0},
      {56, L"pes", L"PES", 1, 0},
      {57, L"pfa", L"PFA", 1, 0},
      {58, L"pfb", L"PFB", 1, 0},
      {59, L"pgm", L"PGM", 1, 1},
      {60, L"pict", L"PICT", 1, 1},
      {61, L"pix", L"PIX", 1, 0},
      {63, L"png8", L"PNG8", 1, 1},
      {64, L"png24", L"PNG24", 1, 1},
      {65, L"png32", L"PNG32", 1, 1},
      {66, L"png48", L"PNG48", 1, 1},
      {67, L"png64", L"PNG64", 1, 1},
      {68, L"pnm", L"PNM", 1, 1},
      {69, L"ppm", L"PPM", 1, 1},
      {70, L"psb", L"PSB", 1, 1},
      {71, L"psd", L"PSD", 1, 1},
      {72, L"ptif", L"PTIF", 1, 1},
      {73, L"pwp", L"PWP", 1, 0},
      {74, L"rla", L"RLA", 1, 0},
      {75, L"sct", L"SCT", 1, 0},
      {76, L"sgi", L"SGI", 1, 1},
      {77, L"sun", L"SUN", 1, 1},
      {78, L"svg", L"SVG", 1, 1},
      {79, L"tga", L"TGA", 1, 1},
      {81, L"tiff", L"TIFF", 1, 1},
      {82, L"tim", L"TIM", 1, 0},
      {83, L"vicar", L"VICAR", 1, 1},
      {84, L"viff", L"VIFF", 1, 1},
      {85, L"wbmp", L"WBMP", 1, 1},
      {87, L"wmf", L"WMF", 1, 0},
      {88, L"wpg", L"WPG", 1, 0},
      {89, L"xbm", L"XBM", 1, 1},
      {90, L"xcf", L"XCF", 1, 0},
  };
  return rows;
}

// Function-local statics: built once, thread-safely, on whichever call comes first, so no
// caller depends on another having asked for the list before.
const std::vector<ImgFormatInfo>& InputList() {
  static const std::vector<ImgFormatInfo> rows = [] {
    std::vector<ImgFormatInfo> list;
    for (const auto& row : Catalogue())
      if (row.readable) list.push_back(row);
    return list;
  }();
  return rows;
}

const std::vector<ImgFormatInfo>& OutputList() {
  // Positions here differ from catalogue positions once a row is left out: BRF is at 12 in the
  // catalogue, but ARW, AVS, AVIF and BPG before it are not writable, so it lands at 8.
  static const std::vector<ImgFormatInfo> rows = [] {
    std::vector<ImgFormatInfo> list;
    for (const auto& row : Catalogue())
      if (row.writable) list.push_back(row);
    return list;
  }();
  return rows;
}

// The id has to be set explicitly, because the default of 0 belongs to the AAI row.
ImgFormatInfo NotFound() {
  ImgFormatInfo row;
  row.id = kFormatNotFoundId;
  return row;
}

}  // namespace

// Returns a copy, so a caller may reorder or trim it without disturbing the positions
// IndexOfOutputFormat reports.
std::vector<ImgFormatInfo> GetOutputFormatList() { return OutputList(); }

std::vector<ImgFormatInfo> GetInputFormatList() { return InputList(); }

// The map sorts by extension, so the catalogue order is lost here.
std::map<SOUI::SStringW, SOUI::SStringW> GetInputExtensionMap() {
  std::map<SOUI::SStringW, SOUI::SStringW> map;
  for (const auto& row : InputList()) map.emplace(row.ext, row.name);  // the first row wins
  return map;
}

// A hit does not mean the format is usable: id 3 (AVS) is found with both flags 0, so callers must
// test the flags.
ImgFormatInfo FindFormatById(int32_t id) {
  for (const auto& row : Catalogue())
    if (row.id == id) return row;
  return NotFound();
}

ImgFormatInfo FindFormatByExtension(const SOUI::SStringW& ext) {
  for (const auto& row : Catalogue())
    if (row.ext == ext) return row;
  return NotFound();
}

// The name must be upper case. "BMP" gives 3; "ARW" gives -1, although it is in the catalogue,
// because it is not writable.
int IndexOfOutputFormat(const SOUI::SStringW& name) {
  const auto& list = OutputList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return static_cast<int>(i);
  return -1;
}

// The reference stays valid until the program's statics are destroyed, so callers need no copy.
const std::vector<ImgDpiInfo>& GetDpiList() {
  static const std::vector<ImgDpiInfo> rows = {
      {-1, L"不调整"},    {72, L"72dpi"},   {96, L"96dpi"},   {150, L"150dpi"},   {200, L"200dpi"},
      {300, L"300dpi"}, {350, L"350dpi"}, {500, L"500dpi"}, {1000, L"1000dpi"},
  };
  return rows;
}

// An argument of -1 is a real choice and gives position 0, whereas a result of -1 means no match:
// 96 gives 2, 100 gives -1.
int IndexOfDpi(int32_t dpi) {
  const auto& list = GetDpiList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].dpi == dpi) return static_cast<int>(i);
  return -1;
}
