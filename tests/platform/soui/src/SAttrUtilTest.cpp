/*
 * Checks the parsers that turn attribute text into booleans, integers and colours, and the lookup
 * of named references. The first tests need no application; the named ones run on the application
 * fixture, because their values come from its UI definition.
 */
#include "soui/SAttrUtil.h"

#include <gtest/gtest.h>

#include "SouiTestEnv.h"

namespace {

using namespace SOUI;

// Whatever is not "0" or "false" counts as true, even empty text and "00". Case and surrounding
// spaces do not matter.
TEST(SAttrUtilTest, BooleansAreFalseOnlyForZeroAndFalse) {
  const struct {
    const wchar_t* text;
    BOOL value;
  } cases[] = {{L"0", FALSE}, {L"false", FALSE}, {L"FALSE", FALSE}, {L"False", FALSE}, {L" 0 ", FALSE},
               {L"1", TRUE},  {L"true", TRUE},   {L"", TRUE},        {L"no", TRUE},     {L"00", TRUE}};
  for (const auto& c : cases) EXPECT_EQ(ParseBool(c.text), c.value) << c.text;
}

TEST(SAttrUtilTest, IntegersAreDecimalOrHex) {
  EXPECT_EQ(ParseInt(L"42"), 42);
  EXPECT_EQ(ParseInt(L"-7"), -7);
  EXPECT_EQ(ParseInt(L"0x1F"), 31);
  EXPECT_EQ(ParseInt(L"0XfF"), 255);
  EXPECT_EQ(ParseInt(L"  12"), 12);
  // Text without a number gives 0, so the result alone does not tell it from a written zero.
  EXPECT_EQ(ParseInt(L"abc"), 0);
}

// A short form doubles its digits, so #F00 is FF,00,00. Without an alpha the colour is opaque, and
// an alpha of 0.5 gives the same 128 as the whole number.
TEST(SAttrUtilTest, ColoursOfEveryWrittenForm) {
  const struct {
    const wchar_t* text;
    COLORREF value;
  } cases[] = {
      {L"#F00", RGBA(0xFF, 0, 0, 0xFF)},
      {L"#123456", RGBA(0x12, 0x34, 0x56, 0xFF)},
      {L"#12345678", RGBA(0x12, 0x34, 0x56, 0x78)},
      {L"rgb(1,2,3)", RGBA(1, 2, 3, 0xFF)},
      {L"RGB( 10 , 20 , 30 )", RGBA(10, 20, 30, 0xFF)},
      {L"rgba(1,2,3,128)", RGBA(1, 2, 3, 128)},
      {L"rgba(1,2,3,0.5)", RGBA(1, 2, 3, 128)},
      {L"#12345", CR_INVALID},
      {L"#GGG", CR_INVALID},
      {L"rgb(1,2)", CR_INVALID},
      {L"red", CR_INVALID},
      {L"", CR_INVALID},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseColor(c.text), c.value) << c.text;
  // 0xAABBGGRR
  EXPECT_EQ(ParseColor(L"#11223344"), 0x44332211u);
}

class NamedValueTest : public souitest::AppFixture {};

TEST_F(NamedValueTest, ResolvesNamedReferencesOfTheUiDefinition) {
  EXPECT_EQ(ParseColor(L"@color/red"), RGBA(0xFF, 0, 0, 0xFF));
  EXPECT_EQ(ParseColor(L"@color/missing"), CR_INVALID);
  EXPECT_EQ(ParseColor(L"@color/loop"), CR_INVALID);  // refers to itself
  EXPECT_EQ(ResolveNamedString(L"@string/title_tutorial"), SStringW(L"Qorvapix-引导教程"));
  EXPECT_EQ(ResolveNamedString(L"plain"), SStringW(L"plain"));
  // An unknown string name gives empty text, while text that is no reference comes back unchanged.
  EXPECT_EQ(ResolveNamedString(L"@string/missing"), SStringW());
  EXPECT_EQ(ResolveNamedDim(L"@dim/gap"), SStringW(L"8dp"));
}

}  // namespace
