/*
 * Checks style lookup by class name across a stack of pools, and how a single style turns
 * attributes into text flags, state colours and scaled sizes. The pool stack is global, so the
 * pool test takes off what it pushed. The style tests need no application and work on a plain
 * SwndStyle.
 */
#include "soui/SStyle.h"

#include <gtest/gtest.h>

#include "SouiTestEnv.h"

namespace {

using namespace SOUI;

SAutoRefPtr<SStylePool> PoolOf(const char* xml) {
  // The document is destroyed on return while the pool lives on, so later lookups rely on what
  // Init() has taken from it.
  pugi::xml_document doc;
  doc.load_string(xml);
  SAutoRefPtr<SStylePool> pool;
  pool.Attach(new SStylePool);
  pool->Init(doc.first_child());
  return pool;
}

SStringW ColorOf(const wchar_t* cls) {
  // An unknown class gives an empty node, and reading an attribute of that gives an empty string.
  return XmlW(SStylePoolMgr::GetStyle(cls).attribute("colorText").value());
}

class StylePoolTest : public souitest::AppFixture {};

TEST_F(StylePoolTest, LooksUpNewestPoolFirstThenTheGlobalPool) {
  auto a = PoolOf(R"(<style><class name="cls_shared" colorText="#AAAAAA"/><class name="only_a" colorText="#A"/></style>)");
  auto b = PoolOf(R"(<style><class name="cls_shared" colorText="#BBBBBB"/></style>)");
  EXPECT_EQ(ColorOf(L"cls_shared"), SStringW(L"#111111"));  // the UI definition's
  SStylePoolMgr::PushStylePool(a);
  SStylePoolMgr::PushStylePool(b);
  EXPECT_EQ(ColorOf(L"cls_shared"), SStringW(L"#BBBBBB"));
  // The newer pool lacks this class, so the search goes on to the older one.
  EXPECT_EQ(ColorOf(L"only_a"), SStringW(L"#A"));
  // Removing one specific pool keeps the others in their order.
  EXPECT_TRUE(SStylePoolMgr::PopStylePool(a));
  // The first call took the pool off although it was not on top; now there is nothing left to
  // remove.
  EXPECT_FALSE(SStylePoolMgr::PopStylePool(a));
  EXPECT_EQ(ColorOf(L"cls_shared"), SStringW(L"#BBBBBB"));
  EXPECT_FALSE(SStylePoolMgr::GetStyle(L"only_a"));
  SStylePoolMgr::PopStylePool(b);
  EXPECT_EQ(ColorOf(L"cls_shared"), SStringW(L"#111111"));
}

TEST(SwndStyleTest, TextFormatFollowsAlignmentAndDots) {
  SwndStyle style;
  // Single-line, vertically centred text is the default, before any attribute is set.
  EXPECT_EQ(style.GetTextAlign() & (DT_SINGLELINE | DT_VCENTER), UINT(DT_SINGLELINE | DT_VCENTER));
  style.SetAttribute(L"align", L"center", TRUE);
  style.SetAttribute(L"dotted", L"1", TRUE);
  EXPECT_TRUE(style.GetTextAlign() & DT_CENTER);
  EXPECT_TRUE(style.GetTextAlign() & DT_END_ELLIPSIS);
  style.SetAttribute(L"multiLines", L"1", TRUE);
  style.SetAttribute(L"wordBreak", L"1", TRUE);
  // Several lines rule out the single-line flag, which has to be cleared and not just joined by
  // DT_WORDBREAK.
  EXPECT_FALSE(style.GetTextAlign() & DT_SINGLELINE);
  EXPECT_TRUE(style.GetTextAlign() & DT_WORDBREAK);
}

TEST(SwndStyleTest, PerStateColoursFallBackToNormal) {
  SwndStyle style;
  style.SetAttribute(L"colorText", L"#010203", TRUE);
  // The upper-case spelling must reach the same attribute.
  style.SetAttribute(L"COLORTEXTHOVER", L"#040506", TRUE);
  EXPECT_EQ(style.GetTextColor(1), RGBA(4, 5, 6, 0xFF));
  // State 3 has no colour of its own and takes the normal one.
  EXPECT_EQ(style.GetTextColor(3), RGBA(1, 2, 3, 0xFF));
  EXPECT_EQ(style.SetAttribute(L"nonsense", L"1", TRUE), E_NOTIMPL);
}

TEST(SwndStyleTest, PaddingAndRoundScaleWithTheWindow) {
  SwndStyle style;
  style.SetAttribute(L"padding", L"2dp,4dp", TRUE);
  style.SetAttribute(L"round", L"3dp", TRUE);
  // At 150 percent 2dp becomes 3 and 4dp becomes 6; the first value serves left and right, the
  // second top and bottom.
  EXPECT_EQ(style.GetPadding(150), CRect(3, 6, 3, 6));
  // One radius serves both axes: 3dp at 200 percent is 6.
  EXPECT_EQ(style.GetRound(200), CPoint(6, 6));
}

}  // namespace
