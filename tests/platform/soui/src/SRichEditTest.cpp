/*
 * Feeds an edit control with characters, keys, mouse input and edit messages, then checks its
 * text, caret, selection and notifications. Edit() builds a tree with one focused edit from extra
 * XML attributes, and the static helpers type into it and read it back. A second fixture draws the
 * edit off screen and compares whole images, which needs no knowledge of the font.
 */
#include "soui/SRichEdit.h"

#include <gtest/gtest.h>

#include <vector>

#include "ControlFixture.h"
#include "soui/SApplication.h"

namespace {

using namespace SOUI;

class SRichEditTest : public souitest::ControlFixture {
 protected:
  SEdit* Edit(const char* attrs = "") {
    std::string xml = std::string(R"(<root><edit name="e" pos="0,0,200,30" )") + attrs + "/></root>";
    Build(xml.c_str());
    SEdit* e = Find<SEdit>(L"e");
    e->SetFocus();
    return e;
  }
  // One WM_CHAR per wchar_t, so a limit or filter acts on each character by itself.
  static void Type(SWindow* w, const std::wstring& text) {
    for (wchar_t c : text) w->SSendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
  }
  static CHARRANGE Sel(SWindow* w) {
    // Starts from values no test expects, so a message left unanswered shows up as a failure.
    CHARRANGE cr{-9, -9};
    w->SSendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    return cr;
  }
  static std::wstring Text(SRichEdit* e) { return e->GetWindowText().c_str(); }
};

TEST_F(SRichEditTest, TypingInsertsAtTheCaretAndKeysEdit) {
  SEdit* e = Edit();
  Type(e, L"abcd");
  EXPECT_EQ(Text(e), L"abcd");
  Key(e, VK_LEFT);
  Key(e, VK_LEFT);
  Type(e, L"中文");  // an input method's commit arrives as characters
  EXPECT_EQ(Text(e), L"ab中文cd");
  // The caret is at 4, behind the two typed characters. Backspace takes the second of them, and
  // Delete then takes the "c".
  e->SSendMessage(WM_CHAR, VK_BACK, 1);
  Key(e, VK_DELETE);
  EXPECT_EQ(Text(e), L"ab中d");
  Key(e, VK_HOME);
  e->SSendMessage(WM_CHAR, VK_BACK, 1);  // nothing before the caret
  Key(e, VK_END);
  Key(e, VK_DELETE);  // nothing after it
  EXPECT_EQ(Text(e), L"ab中d");
  EXPECT_EQ(e->GetCaretPos(), 4);
}

TEST_F(SRichEditTest, LimitsOfLengthDigitsAndReadOnly) {
  struct Case {
    const char* attrs;
    std::wstring typed;
    std::wstring expected;
  };
  const Case cases[] = {
      {R"(maxBuf="3")", L"12345", L"123"},
      {R"(number="1")", L"1a2-3", L"123"},
      {R"(readOnly="1" text="keep")", L"xyz", L"keep"},
  };
  for (const Case& c : cases) {
    SEdit* e = Edit(c.attrs);
    Type(e, c.typed);
    EXPECT_EQ(Text(e), c.expected) << c.attrs;
  }
}

TEST_F(SRichEditTest, ExSetSelAndExGetSelUseCharRanges) {
  SEdit* e = Edit(R"(text="0123456789")");
  struct Case {
    CHARRANGE set;
    CHARRANGE expected;
  };
  // In order: a plain range, a reversed one put in order, -1 as an end meaning the end of the
  // text, an end past the text cut to 10, and -1 as a start collapsing to the end.
  const Case cases[] = {
      {{2, 5}, {2, 5}}, {{7, 3}, {3, 7}}, {{0, -1}, {0, 10}}, {{4, 99}, {4, 10}}, {{-1, 0}, {10, 10}},
  };
  for (const Case& c : cases) {
    e->SSendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&c.set));
    CHARRANGE got = Sel(e);
    EXPECT_EQ(got.cpMin, c.expected.cpMin) << c.set.cpMin << "," << c.set.cpMax;
    EXPECT_EQ(got.cpMax, c.expected.cpMax) << c.set.cpMin << "," << c.set.cpMax;
  }
  CHARRANGE mid{3, 6};
  e->SSendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&mid));
  Type(e, L"x");  // typing replaces the selection
  EXPECT_EQ(Text(e), L"012x6789");
  // Characters 3 to 5 give way to one, and the caret stands right after it, at 4.
  EXPECT_EQ(Sel(e).cpMin, 4);
}

TEST_F(SRichEditTest, ClipboardThroughControlCharacters) {
  SEdit* e = Edit(R"(text="hello")");
  // A Ctrl combination arrives as the letter's place in the alphabet: A is 1, C is 3, V is 22
  // (0x16) and X is 24 (0x18).
  e->SSendMessage(WM_CHAR, 0x01, 1);  // Ctrl+A
  e->SSendMessage(WM_CHAR, 0x03, 1);  // Ctrl+C
  // Drops the selection, so the paste appends; with "hello" still selected it would be replaced by
  // itself.
  Key(e, VK_END);
  e->SSendMessage(WM_CHAR, 0x16, 1);  // Ctrl+V
  EXPECT_EQ(Text(e), L"hellohello");
  e->SetSel(0, 5);
  e->SSendMessage(WM_CHAR, 0x18, 1);  // Ctrl+X
  EXPECT_EQ(Text(e), L"hello");
}

TEST_F(SRichEditTest, NotifyChangeFiresOnEveryChangeOnly) {
  SEdit* e = Edit(R"(notifyChange="1")");
  std::vector<DWORD> codes;
  e->SubscribeEvent(EventRENotify::EventID, StdFunctionSlot([&](EventArgs* a) {
    codes.push_back(static_cast<EventRENotify*>(a)->iNotify);
    return TRUE;
  }, &codes));
  Type(e, L"ab");
  Key(e, VK_LEFT);  // a caret move is no change
  e->SetWindowText(L"new");
  // Two typed characters give one notification each, and setting the whole text from code gives
  // just one more.
  EXPECT_EQ(codes, (std::vector<DWORD>{EN_CHANGE, EN_CHANGE, EN_CHANGE}));
}

TEST_F(SRichEditTest, ClickPlacesTheCaretAndAutoSelSelectsAll) {
  SEdit* e = Edit(R"(text="abcdef")");
  Click(e, 1, 15);
  EXPECT_EQ(e->GetCaretPos(), 0);
  // Far to the right of the short text, so the caret goes to its end, 6.
  Click(e, 190, 15);
  EXPECT_EQ(e->GetCaretPos(), 6);
  Mouse(e, WM_LBUTTONDOWN, 1, 15, MK_LBUTTON);
  Mouse(e, WM_MOUSEMOVE, 190, 15, MK_LBUTTON);  // drag selects
  Mouse(e, WM_LBUTTONUP, 190, 15);
  EXPECT_EQ(Sel(e).cpMin, 0);
  EXPECT_EQ(Sel(e).cpMax, 6);

  Build(R"(<root><edit name="a" pos="0,0,100,30" autoSel="1" text="xyz"/></root>)");
  SEdit* a = Find<SEdit>(L"a");
  a->SSendMessage(WM_SETFOCUS);  // the fake host moves focus without telling
  EXPECT_EQ(Sel(a).cpMin, 0);
  EXPECT_EQ(Sel(a).cpMax, 3);
}

TEST_F(SRichEditTest, ContextMenuEventCanBeCancelled) {
  SEdit* e = Edit(R"(cueText="搜索" cueColor="#999999")");
  EXPECT_EQ(e->GetCueText(), SStringW(L"搜索"));
  int seen = 0;
  e->SubscribeEvent(EventCtxMenu::EventID, StdFunctionSlot([&](EventArgs* a) {
    ++seen;
    static_cast<EventCtxMenu*>(a)->bCancel = TRUE;
    return TRUE;
  }, &seen));
  Mouse(e, WM_RBUTTONDOWN, 10, 10);
  EXPECT_EQ(seen, 1);
}

}  // namespace

namespace {

// The pixels of the root as drawn now.
std::vector<uint32_t> Draw(SOUI::SWindow* root, int width, int height) {
  SOUI::SAutoRefPtr<SOUI::IRenderTarget> rt;
  EXPECT_TRUE(SOUI::SApplication::getSingleton().GetRenderFactory()->CreateRenderTarget(&rt, width, height));
  rt->BeginDraw();
  root->RedrawRegion(rt, SOUI::CRect(0, 0, width, height));
  rt->EndDraw();
  const auto* bits = static_cast<const uint32_t*>(rt->GetBitmap()->GetPixelBits());
  // Copied out, because the pixels belong to the render target, which is released on return.
  return std::vector<uint32_t>(bits, bits + width * height);
}

class SRichEditEllipsisTest : public souitest::ControlFixture {
 protected:
  // Draws the same read-only edit with "dotted" on or off, so a difference between two results for
  // one text comes from that attribute alone.
  std::vector<uint32_t> Shown(const wchar_t* text, bool dotted) {
    Build(dotted ? R"(<root><edit name="e" pos="0,0,120,24" readOnly="1" dotted="1"/></root>)"
                 : R"(<root><edit name="e" pos="0,0,120,24" readOnly="1" dotted="0"/></root>)",
          120, 24);
    Find<SOUI::SEdit>(L"e")->SetWindowText(text);
    return Draw(m_root, 120, 24);
  }
};

// A read-only "dotted" line too long for its box ends with an ellipsis (the error list's
// long paths); a line that fits is drawn as it is.
TEST_F(SRichEditEllipsisTest, ALongDottedLineEndsWithAnEllipsisAndAShortOneIsUnchanged) {
  const wchar_t* longPath = L"/home/user/Pictures/2026-12-24 family/videos/IMG_20261224_190412.mov";
  // Comparing both settings for the same text avoids a stored image, which would change with the
  // font.
  EXPECT_NE(Shown(longPath, true), Shown(longPath, false));
  EXPECT_EQ(Shown(L"/a.png", true), Shown(L"/a.png", false));
}

}  // namespace
