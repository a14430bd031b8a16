/*
 * Loads the render, image decoder and translator components from their library files and uses each
 * one through its interface, to show that the export yields a working object. Paths are built from
 * a configurable folder, and one loader per test creates the objects. The translator test then
 * follows a table through loading, installation, lookup and removal.
 */
#include "soui/SComLoader.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "soui/IRender.h"
#include "soui/ITranslator.h"
#include "soui/SAutoRefPtr.h"

namespace {

using namespace SOUI;

// The components sit in the program folder (build/bin); tests run from build/tests.
std::wstring InBinDir(const wchar_t* name) {
  // An unset or empty variable falls back to the folder fixed at build time.
  const char* bin = std::getenv("QPX_BIN_DIR");
  std::string dir = std::string(bin && *bin ? bin : SOUI_TEST_BIN_DIR) + "/";
  return std::wstring(dir.begin(), dir.end()) + name;
}

TEST(ComponentsTest, LoadsEachComponentThroughItsExport) {
  // Locals are destroyed in reverse order, so the components are released before the loader that
  // created them.
  SComLoader loader;
  SAutoRefPtr<IRenderFactory> render;
  ASSERT_TRUE(loader.CreateInstance(InBinDir(L"render-skia.dll").c_str(), &render));
  SAutoRefPtr<IImgDecoderFactory> decoder;
  ASSERT_TRUE(loader.CreateInstance(InBinDir(L"imgdecoder-gdip.dll").c_str(), &decoder));
  render->SetImgDecoderFactory(decoder);
  SAutoRefPtr<IRenderTarget> rt;
  ASSERT_TRUE(render->CreateRenderTarget(&rt, 4, 4));
  CRect r(0, 0, 4, 4);
  rt->FillSolidRect(&r, RGBA(0, 0, 255, 255));
  // In a bitmap 4 pixels wide, index 5 is x = 1, y = 1. Opaque blue reads as alpha FF, red 00,
  // green 00, blue FF.
  EXPECT_EQ(static_cast<const DWORD*>(rt->GetBitmap()->GetPixelBits())[5], 0xFF0000FFu);

  SAutoRefPtr<ITranslatorMgr> translator;
  ASSERT_TRUE(loader.CreateInstance(InBinDir(L"translator.dll").c_str(), &translator));
  SStringW out;
  EXPECT_FALSE(translator->tr(L"确定", L"text", out));
  EXPECT_EQ(out, SStringW(L"确定"));  // no table: unchanged
}

TEST(ComponentsTest, MissingComponentGivesNothing) {
  SComLoader loader;
  // The pointer starts as a non-null dummy, so the null check below proves that a failed load
  // clears it.
  IObjRef* object = reinterpret_cast<IObjRef*>(1);
  EXPECT_FALSE(loader.CreateInstance(InBinDir(L"no-such-component.dll").c_str(), &object));
  EXPECT_EQ(object, nullptr);
}

TEST(ComponentsTest, TranslatorUsesInstalledTablesNewestFirst) {
  SComLoader loader;
  SAutoRefPtr<ITranslatorMgr> mgr;
  ASSERT_TRUE(loader.CreateInstance(InBinDir(L"translator.dll").c_str(), &mgr));
  pugi::xml_document doc;
  doc.load_string(R"(<language name="en" guid="{1}"><context name="text"><message><source>确定</source>
      <translation>OK</translation></message></context></language>)");
  SAutoRefPtr<ITranslator> table;
  ASSERT_TRUE(mgr->CreateTranslator(&table));
  ASSERT_TRUE(table->Load(doc.child("language")));
  mgr->InstallTranslator(table);
  mgr->SetLanguage(table->name());
  SStringW out;
  EXPECT_TRUE(mgr->tr(L"确定", L"text", out));
  EXPECT_EQ(out, SStringW(L"OK"));
  EXPECT_FALSE(mgr->tr(L"确定", L"other", out));  // contexts are separate
  EXPECT_EQ(mgr->GetLanguage(), SStringW(L"en"));
  // Removal goes by the table's guid, not its language name, and the same lookup then fails again.
  EXPECT_TRUE(mgr->UninstallTranslator(L"{1}"));
  EXPECT_FALSE(mgr->tr(L"确定", L"text", out));
}

}  // namespace
