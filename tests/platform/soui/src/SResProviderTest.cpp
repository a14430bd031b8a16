/*
 * Looks up resources by type and name through the application, first among those compiled in and
 * then with a folder provider added on top. The folder tests write an index and its files into a
 * temporary directory, register the provider, and remove it again before the directory goes away.
 * IconFile() builds an icon byte by byte, so that the expected sizes and colours are known
 * exactly.
 */
#include "soui/SResProvider.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

#include "win/gdi.h"

#include "SouiTestEnv.h"
#include "support/TempDir.h"

namespace {

using namespace SOUI;

class ResProviderTest : public souitest::AppFixture {};

TEST_F(ResProviderTest, FindsCompiledResourcesByTypeAndNameInAnyCase) {
  for (const wchar_t* id : {L"uidef:xml_init", L"UIDEF:XML_INIT", L"Uidef:Xml_Init"}) {
    pugi::xml_document doc;
    EXPECT_TRUE(App()->LoadXmlDocment(doc, SStringW(id))) << id;
    EXPECT_TRUE(doc.child("uidef"));
  }
  EXPECT_TRUE(App()->HasResource(L"values", L"skin"));
  EXPECT_FALSE(App()->HasResource(L"values", L"nothing"));
  pugi::xml_document doc;
  // Without a colon the id cannot be split into type and name, so the load fails.
  EXPECT_FALSE(App()->LoadXmlDocment(doc, SStringW(L"no-colon")));
}

TEST_F(ResProviderTest, DecodesImagesThroughTheRenderFactory) {
  SAutoRefPtr<IBitmap> bitmap;
  bitmap.Attach(App()->LoadImage2(L"png:BTN4"));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->Size(), CSize(40, 10));
  const DWORD* pixels = static_cast<const DWORD*>(bitmap->GetPixelBits());
  EXPECT_EQ(pixels[0], 0xFFFF0000u);   // premultiplied ARGB, red
  // Index 15 is still in the top row, as the bitmap is 40 pixels wide.
  EXPECT_EQ(pixels[15], 0xFF00FF00u);  // second frame, green
  EXPECT_FALSE(App()->LoadImage2(L"png:missing"));
}

TEST_F(ResProviderTest, NewestProviderWins) {
  qpxtest::TempDir dir;
  // An index line gives the type, the name and the file, here the same id as a compiled resource.
  dir.Write("uires.idx", "values string mine.xml\n");
  dir.Write("mine.xml", "<string><title value=\"Mine\"/></string>");
  // Init receives a bare pointer to this text, so the string needs a name that keeps it alive
  // during the call.
  std::wstring folder = dir.WPath();
  SAutoRefPtr<IResProvider> files;
  files.Attach(new SResProviderFiles);
  ASSERT_TRUE(files->Init(reinterpret_cast<WPARAM>(folder.c_str()), 0));
  App()->AddResProvider(files, nullptr);
  pugi::xml_document doc;
  ASSERT_TRUE(App()->LoadXmlDocment(doc, SStringW(L"VALUES:STRING")));
  EXPECT_STREQ(doc.child("string").child("title").attribute("value").value(), "Mine");
  // Uncovers the compiled resource again, which shows that the newer one hid it and did not
  // replace it.
  App()->RemoveResProvider(files);
  ASSERT_TRUE(App()->LoadXmlDocment(doc, SStringW(L"VALUES:STRING")));
  EXPECT_STREQ(doc.child("string").child("title").attribute("value").value(), "Qorvapix");
}

// An icon file as the tools write one: small bitmap entries, a PNG entry and a 256-pixel
// 32-bit bitmap entry (its size bytes are 0), each top half red and bottom half blue.
std::string IconFile() {
  auto image = [](int side) {
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    for (int y = 0; y < side / 2; ++y)
      for (int x = 0; x < side; ++x) img.setPixel(x, y, qRgba(255, 0, 0, 255));
    return img;
  };
  auto bitmap = [&](int side) {
    std::string d;
    // Appends the lowest n bytes of v, low byte first: put(40, 4) gives 28 00 00 00 in hex.
    auto put = [&](uint32_t v, int n) { for (int k = 0; k < n; ++k) d += static_cast<char>((v >> (8 * k)) & 0xFF); };
    // The header's height counts the colour rows and the mask rows together, so a side of 16 is
    // written as 32.
    put(40, 4); put(side, 4); put(side * 2, 4); put(1, 2); put(32, 2); put(0, 4); put(0, 4); put(0, 4); put(0, 4);
    put(0, 4); put(0, 4);
    const QImage img = image(side);
    // Bitmap rows are stored from the bottom up. At 4 bytes a pixel they need no padding.
    for (int y = side - 1; y >= 0; --y) d.append(reinterpret_cast<const char*>(img.constScanLine(y)), side * 4);
    // One bit per pixel, with rows padded to 4 bytes: side 16 takes 4 * 16 = 64 bytes. Zero bits
    // mask nothing out.
    d.append(static_cast<size_t>((side + 31) / 32 * 4 * side), '\0');  // the AND mask
    return d;
  };
  QByteArray png;
  QBuffer buffer(&png);
  image(64).save(&buffer, "PNG");
  const std::vector<std::pair<int, std::string>> entries = {
      {16, bitmap(16)}, {64, png.toStdString()}, {256, bitmap(256)}};
  std::string out;
  auto put = [&](uint32_t v, int n) { for (int k = 0; k < n; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF); };
  put(0, 2); put(1, 2); put(static_cast<uint32_t>(entries.size()), 2);
  // The image data follows a 6-byte header and 16 bytes per entry, so three entries put the first
  // image at 54.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
  for (const auto& [side, data] : entries) {
    put(side % 256, 1); put(side % 256, 1); put(0, 1); put(0, 1); put(1, 2); put(32, 2);
    put(static_cast<uint32_t>(data.size()), 4); put(offset, 4);
    // The 16-pixel image takes 40 + 1024 + 64 = 1128 bytes, so the next one starts at 1182.
    offset += static_cast<uint32_t>(data.size());
  }
  for (const auto& e : entries) out += e.second;
  return out;
}

TEST_F(ResProviderTest, AnIconResourceGivesEverySizeItHolds) {
  qpxtest::TempDir dir;
  dir.Write("uires.idx", "ICON ICON_T logo.ico\n");
  dir.Write("logo.ico", IconFile());
  std::wstring folder = dir.WPath();
  SAutoRefPtr<IResProvider> files;
  files.Attach(new SResProviderFiles);
  ASSERT_TRUE(files->Init(reinterpret_cast<WPARAM>(folder.c_str()), 0));
  App()->AddResProvider(files, nullptr);
  std::vector<int> sides;
  // The ":32" does not narrow the result; all three sizes come back. The caller owns the icons and
  // destroys them.
  for (HICON h : App()->LoadIconSizes(L"ICON_T:32")) {
    const QImage img = WinIconImage(h).convertToFormat(QImage::Format_ARGB32);
    sides.push_back(img.width());
    // Upright: red on top, blue below.
    EXPECT_EQ(img.pixel(0, 0), qRgba(255, 0, 0, 255)) << img.width();
    EXPECT_EQ(img.pixel(0, img.height() - 1), qRgba(0, 0, 255, 255)) << img.width();
    DestroyIcon(h);
  }
  // Sorted so that the check does not depend on the order in which the icons are returned.
  std::sort(sides.begin(), sides.end());
  EXPECT_EQ(sides, (std::vector<int>{16, 64, 256}));
  EXPECT_TRUE(App()->LoadIconSizes(L"ICON_MISSING").empty());
  App()->RemoveResProvider(files);
}

}  // namespace
