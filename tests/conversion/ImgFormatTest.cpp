/*
 * Checks the fixed catalogue of picture formats and the lists, lookups and index functions built
 * on it, along with the list of dpi choices. The expected totals, names and positions are written
 * out in full, so a changed, added or moved row shows up here. An id names a row in the catalogue,
 * while an index is a position in the output list, and the two are not interchangeable.
 */
#include "conversion/ImgFormat.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using SOUI::SStringW;

TEST(ImgFormat, CatalogueCountsMatchTheFlags) {
  int readable = 0, writable = 0, both = 0, neither = 0, rows = 0;
  // Covers 92 ids, but 19 and 49 have no row, which leaves 90. The other totals agree with that:
  // 82 readable plus 54 writable minus 48 that are both, plus 2 that are neither, is also 90.
  for (int id = 0; id <= 91; ++id) {
    ImgFormatInfo row = FindFormatById(id);
    if (row.id == kFormatNotFoundId) continue;
    ++rows;
    // The flags are 0 or 1, so adding them up counts the rows.
    readable += row.readable;
    writable += row.writable;
    both += row.readable && row.writable;
    neither += !row.readable && !row.writable;
  }
  EXPECT_EQ(rows, 90);
  EXPECT_EQ(readable, 82);
  EXPECT_EQ(writable, 54);
  EXPECT_EQ(both, 48);
  EXPECT_EQ(neither, 2);
  EXPECT_EQ(GetInputFormatList().size(), 82u);
}

TEST(ImgFormat, OutputListFollowsCatalogueOrder) {
  // Catalogue order is not id order: XPM has id 91 but stands right after PDF, which has id 54.
  const wchar_t* expected[] = {
      L"JPG",   L"JPEG",  L"PNG",   L"BMP",   L"TIF",   L"WEBP", L"AAI",  L"ART",  L"BRF",  L"CIN",  L"DCX",
      L"DDS",   L"EXR",   L"FITS",  L"FLIF",  L"GIF",   L"HDR",  L"ICO",  L"JNG",  L"JP2",  L"J2C",  L"J2K",
      L"MAT",   L"MIFF",  L"MNG",   L"MPC",   L"MTV",   L"OTB",  L"PAM",  L"PBM",  L"PCX",  L"PDF",  L"XPM",
      L"PGM",   L"PICT",  L"PNG8",  L"PNG24", L"PNG32", L"PNG48", L"PNG64", L"PNM", L"PPM",  L"PSB",  L"PSD",
      L"PTIF",  L"SGI",   L"SUN",   L"SVG",   L"TGA",   L"TIFF", L"VICAR", L"VIFF", L"WBMP", L"XBM",
  };
  std::vector<ImgFormatInfo> list = GetOutputFormatList();
  // Stops the test on a different length, because the loop below uses the same index for both
  // lists.
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, expected[i]) << i;
    EXPECT_TRUE(list[i].writable);
  }
  std::vector<ImgFormatInfo> again = GetOutputFormatList();
  ASSERT_EQ(again.size(), 54u);
  EXPECT_EQ(again.front().name, L"JPG");
  // Rows are values: the texts share their buffer with the catalogue's.
  EXPECT_EQ(again[3].ext.c_str(), list[3].ext.c_str());
}

TEST(ImgFormat, LookupsAreExact) {
  // Extensions are stored in lower case without a dot, and the input is neither trimmed nor
  // changed in case. A miss is no error but a row with id 92, an empty name and both flags at 0.
  struct Case {
    const wchar_t* ext;
    int32_t id;
    const wchar_t* name;
    int32_t readable;
    int32_t writable;
  } cases[] = {
      {L"heic", 29, L"HEIC", 1, 0}, {L"HEIC", 92, L"", 0, 0},  {L"tif", 80, L"TIF", 1, 1},
      {L"tiff", 81, L"TIFF", 1, 1}, {L"xpm", 91, L"XPM", 1, 1}, {L"pdf", 54, L"PDF", 0, 1},
      {L"avs", 3, L"AVS", 0, 0},    {L".jpg", 92, L"", 0, 0},   {L" jpg", 92, L"", 0, 0},
      {L"", 92, L"", 0, 0},
  };
  for (const auto& c : cases) {
    ImgFormatInfo row = FindFormatByExtension(c.ext);
    EXPECT_EQ(row.id, c.id) << c.ext;
    EXPECT_EQ(row.name, c.name) << c.ext;
    EXPECT_EQ(row.readable, c.readable) << c.ext;
    EXPECT_EQ(row.writable, c.writable) << c.ext;
  }
  // The first two ids are gaps inside the catalogue, and the others lie outside it.
  for (int32_t id : {19, 49, 92, -1, 1000}) {
    ImgFormatInfo row = FindFormatById(id);
    EXPECT_EQ(row.id, 92) << id;
    EXPECT_TRUE(row.ext.IsEmpty() && row.name.IsEmpty() && !row.readable && !row.writable) << id;
  }
  EXPECT_EQ(FindFormatById(38).name, L"LIVP");
}

TEST(ImgFormat, IndexOfOutputFormatIsCaseSensitive) {
  // The index counts writable formats only: PDF has id 54 but index 31. HEIC can be read but not
  // written, so it gives -1 just like an unknown name.
  struct Case {
    const wchar_t* name;
    int index;
  } cases[] = {{L"JPG", 0}, {L"PDF", 31}, {L"XBM", 53}, {L"PNG24", 36}, {L"HEIC", -1}, {L"jpg", -1}, {L"", -1}};
  for (const auto& c : cases) EXPECT_EQ(IndexOfOutputFormat(c.name), c.index) << c.name;
}

TEST(ImgFormat, IndexOfOutputFormatIsRightFromManyThreadsOnFirstUse) {
  // The very first request may come from any thread; every one must see the whole list.
  std::vector<std::thread> threads;
  // Starts at -2 because -1 already means not found, so a thread that wrote nothing can be told
  // apart. The size is fixed up front and each thread writes only its own element, so no lock is
  // needed.
  std::vector<int> seen(8, -2);
  for (int t = 0; t < 8; ++t) threads.emplace_back([&seen, t] { seen[t] = IndexOfOutputFormat(L"PDF"); });
  for (auto& thread : threads) thread.join();
  for (int index : seen) EXPECT_EQ(index, 31);
}

TEST(ImgFormat, InputExtensionMapHoldsReadableExtensionsToNames) {
  std::map<SStringW, SStringW> map = GetInputExtensionMap();
  EXPECT_EQ(map.size(), 82u);
  // The keys are extensions in lower case. The pdf entry is absent because that format can only be
  // written, and avs because it can be neither read nor written.
  struct Case {
    const wchar_t* ext;
    const wchar_t* name;  // nullptr: absent
  } cases[] = {{L"heic", L"HEIC"}, {L"hif", L"HIF"},   {L"livp", L"LIVP"}, {L"jpg", L"JPG"},
               {L"avs", nullptr},  {L"cals", nullptr}, {L"pdf", nullptr},  {L"HEIC", nullptr}};
  for (const auto& c : cases) {
    auto found = map.find(c.ext);
    if (!c.name) {
      EXPECT_EQ(found, map.end()) << c.ext;
      continue;
    }
    ASSERT_NE(found, map.end()) << c.ext;
    EXPECT_EQ(found->second, c.name);
  }
}

TEST(ImgFormat, DpiChoices) {
  const auto& list = GetDpiList();
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(list[0].dpi, -1);
  EXPECT_EQ(list[0].label, L"不调整");
  EXPECT_EQ(list[5].dpi, 300);
  EXPECT_EQ(list[5].label, L"300dpi");
  // As a dpi, -1 is a real choice that leaves the picture unadjusted, and it sits at index 0. As
  // an index, -1 means that the value is not in the list, which is the answer for 0, 100 and -2.
  struct Case {
    int32_t dpi;
    int index;
  } cases[] = {{-1, 0}, {72, 1}, {1000, 8}, {100, -1}, {0, -1}, {-2, -1}};
  for (const auto& c : cases) EXPECT_EQ(IndexOfDpi(c.dpi), c.index) << c.dpi;
}
