/*
 * Exercises the Win32 clipboard and global-memory calls together with Qt's clipboard, so that text
 * written through one interface is read back through the other. PutText and GetText wrap the open,
 * access and close sequence, and the tests use the raw calls where the open state itself matters.
 * The clipboard is state shared by the whole process, while an open belongs to one thread, so
 * opens are paired with closes.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>
#include <string>
#include <thread>

#include "support/QtApp.h"
#include "win/windows.h"

namespace {

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { qpxtest::EnsureQtApp(); }

  // The block is sized in bytes and includes the terminator, so L"x" takes (1 + 1) *
  // sizeof(wchar_t). Once SetClipboardData succeeds the clipboard owns the block, so it must not
  // be freed here.
  static bool PutText(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(mem), text.c_str(), bytes);
    GlobalUnlock(mem);
    const bool ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    CloseClipboard();
    return ok;
  }

  // A failed open and a missing text format give different marker strings, which then show up in
  // the failed comparison.
  static std::wstring GetText() {
    if (!OpenClipboard(nullptr)) return L"<not opened>";
    std::wstring out = L"<none>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      // The text is copied before unlock and close, because the clipboard keeps ownership of h.
      out = static_cast<const wchar_t*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }
};

TEST_F(ClipboardTest, ChineseTextRoundTripsThroughTheSystemClipboard) {
  // The last character lies beyond U+FFFF, so a conversion limited to 16-bit values would be
  // noticed.
  const std::wstring text = L"转换完成：图片 IMG_0001.HEIC → 𠀀";
  ASSERT_TRUE(PutText(text));
  EXPECT_EQ(GetText(), text);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdWString(), text);
  // Text put there by someone else reads back as well, also as UTF-8.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("外部文字"));
  EXPECT_EQ(GetText(), L"外部文字");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE utf8 = GetClipboardData(CF_TEXT);
  ASSERT_NE(utf8, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(utf8)), "外部文字");
  CloseClipboard();
}

TEST_F(ClipboardTest, OnlyOneThreadHasTheClipboardOpen) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  BOOL other = TRUE;
  std::thread([&] { other = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(other);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // not open
  std::thread([&] {
    // The thread that opened the clipboard also has to close it.
    other = OpenClipboard(nullptr);
    CloseClipboard();
  }).join();
  EXPECT_TRUE(other);
}

TEST_F(ClipboardTest, EmptyingLeavesNoText) {
  ASSERT_TRUE(PutText(L"x"));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  CloseClipboard();
}

TEST(GlobalMemory, BlocksKeepTheirSizeAndStaleHandlesFailSafely) {
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 64u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(p[10], 0);  // zero-initialised
  // Locks are counted: this second one returns the same address and raises the count to 2, so it
  // takes two unlocks to reach 0.
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_TRUE(GlobalUnlock(h));   // still locked once
  EXPECT_FALSE(GlobalUnlock(h));  // unlocked now
  // GlobalFree returns null on success and the handle itself on failure, hence the opposite
  // expectation for the stale handle below.
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalSize(h), 0u);
}

}  // namespace
