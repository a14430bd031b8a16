/*
 * Checks how the application finds resources by type and name, decodes an image, and lets a
 * provider added later hide an earlier one. The override test writes an index and an XML file to a
 * temporary folder, adds a provider for it, then removes that provider to see the built-in value
 * return.
 */
#include "soui/SResProvider.h"

#include <gtest/gtest.h>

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
  // Attach takes over the returned reference, and the smart pointer releases it at the end.
  bitmap.Attach(App()->LoadImage2(L"png:BTN4"));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->Size(), CSize(40, 10));
  const DWORD* pixels = static_cast<const DWORD*>(bitmap->GetPixelBits());
  EXPECT_EQ(pixels[0], 0xFFFF0000u);   // premultiplied ARGB, red
  // Pixels run row by row, so index 15 is x = 15 in the top row.
  EXPECT_EQ(pixels[15], 0xFF00FF00u);  // second frame, green
  EXPECT_FALSE(App()->LoadImage2(L"png:missing"));
}

TEST_F(ResProviderTest, NewestProviderWins) {
  qpxtest::TempDir dir;
  // An index line gives the type, the name and the file, the latter relative to the folder.
  dir.Write("uires.idx", "values string mine.xml\n");
  dir.Write("mine.xml", "<string><title value=\"Mine\"/></string>");
  std::wstring folder = dir.WPath();
  SAutoRefPtr<IResProvider> files;
  files.Attach(new SResProviderFiles);
  // Init receives the folder as a pointer cast to WPARAM, so the string must stay alive during the
  // call.
  ASSERT_TRUE(files->Init(reinterpret_cast<WPARAM>(folder.c_str()), 0));
  App()->AddResProvider(files, nullptr);
  pugi::xml_document doc;
  // The id is in upper case and the index in lower case: file providers ignore case too.
  ASSERT_TRUE(App()->LoadXmlDocment(doc, SStringW(L"VALUES:STRING")));
  EXPECT_STREQ(doc.child("string").child("title").attribute("value").value(), "Mine");
  App()->RemoveResProvider(files);
  ASSERT_TRUE(App()->LoadXmlDocment(doc, SStringW(L"VALUES:STRING")));
  EXPECT_STREQ(doc.child("string").child("title").attribute("value").value(), "Qorvapix");
}

}  // namespace
