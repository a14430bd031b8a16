#include <gtest/gtest.h>

#include <string>

#include "shell/CComponentLoader.h"
#include "soui/IRender.h"
#include "support/TempDir.h"

namespace {

// Start-up names the components by bare file name, which the window layer looks up in the
// program folder; the test executable lives elsewhere, so it names them by path.
class CComponentLoaderTest : public testing::Test {
 protected:
  static std::wstring InProgramFolder(const char* file) { return qpxtest::Widen(qpxtest::ProgramDir() + "/" + file); }
};

TEST_F(CComponentLoaderTest, LoadsAComponentOnceAndCallsItsEntryEachTime) {
  CComponentLoader loader;
  SOUI::IRenderFactory* first = nullptr;
  ASSERT_TRUE(loader.CreateInstance(CComponentLoader::Render, InProgramFolder("render-skia.dll"), &first));
  ASSERT_NE(first, nullptr);
  SOUI::IRenderFactory* second = nullptr;
  // The slot keeps its entry: the file name does not matter any more.
  ASSERT_TRUE(loader.CreateInstance(CComponentLoader::Render, L"no-such-file.dll", &second));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  first->Release();
  second->Release();
}

TEST_F(CComponentLoaderTest, AMissingFileOrExportLeavesTheSlotEmpty) {
  CComponentLoader loader;
  SOUI::IObjRef* object = reinterpret_cast<SOUI::IObjRef*>(0x1);
  EXPECT_FALSE(loader.CreateInstance(CComponentLoader::Translator, InProgramFolder("no-such-component.dll"), &object));
  EXPECT_EQ(object, nullptr);
  // A library without SCreateInstance: the program's own engine.
  EXPECT_FALSE(loader.CreateInstance(CComponentLoader::ImgDecoder, InProgramFolder("libTkmImageConvert2022.so"), &object));
  EXPECT_EQ(object, nullptr);
  EXPECT_FALSE(loader.CreateInstance(CComponentLoader::SlotCount, L"render-skia.dll", &object));
}

}  // namespace
