#include "win/windows.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using qpxtest::Narrow;
using qpxtest::ReadFileBytes;
using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

// The buffer starts full of '#' and is cut to the returned count, so a count that is too large
// shows up as stray characters. Cutting by count also keeps the zeros inside lists, which a null
// section (section names) or a null key (key names) asks for.
std::wstring Read(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                  const wchar_t* def = L"<default>", DWORD size = 512) {
  std::wstring buffer(size, L'#');
  DWORD n = GetPrivateProfileStringW(section, key, def, buffer.data(), size, file.c_str());
  return buffer.substr(0, n);
}

// Writes the FF FE mark and then each unit low byte first, whatever the byte order of the host: 中
// (U+4E2D) becomes 2D 4E. Characters above U+FFFF are already two units in a u16string and need no
// extra step.
std::string Utf16Le(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t unit : text) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

// Includes names that begin with a dot, so lock and temporary files show up. The order is
// unspecified; callers that compare the list sort it first.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// Mixed line ends, odd spacing, duplicates and quotes, as hand-edited files have them.
const char kSample[] =
    "; comment line\r\n"
    "[Main]\r\n"
    "name = plain value  \r\n"
    "Quoted=\"  kept blanks  \"\n"
    "single='x'\r"
    "half=\"open\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "empty=\r\n"
    "noequals\r\n"
    "  [ Other ]  \r\n"
    "key=other\r\n"
    "[main]\r\n"
    "late=from second main\r\n";

}  // namespace

TEST(Profile, ReadsValuesWithWindowsMatchingRules) {
  TempDir dir;
  std::wstring file = Widen(dir.Write("a.ini", kSample));
  // The expectations follow from kSample: blanks around a value go, but those inside a matched
  // pair of quotes stay; a lone opening quote is part of the value; the first of two equal keys
  // wins; a line without '=' is no key, while "empty=" is a key with an empty value. A lone
  // carriage return ends a line too, or "half" would be swallowed by "single".
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;
  } cases[] = {
      {L"Main", L"name", L"plain value"},
      {L"MAIN", L"NAME", L"plain value"},
      {L"main", L"quoted", L"  kept blanks  "},
      {L"Main", L"single", L"x"},
      {L"Main", L"half", L"\"open"},
      {L"Main", L"dup", L"first"},
      {L"Main", L"empty", L""},
      {L"Main", L"noequals", L"<default>"},
      {L"Main", L"late", L"<default>"},  // only the first [main] is read
      {L"other", L"key", L"other"},
      {L"Other", L"name", L"<default>"},
      {L"Missing", L"key", L"<default>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Read(file, c.section, c.key), c.expected) << c.section << L"/" << c.key;
}

TEST(Profile, MissingKeyGivesDefaultWithoutTrailingBlanksAndFileNotFound) {
  TempDir dir;
  std::wstring file = dir.WFile("none.ini");
  EXPECT_EQ(Read(file, L"s", L"k", L"dflt  \t"), L"dflt");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A null default acts as an empty string.
  EXPECT_EQ(Read(file, L"s", L"k", nullptr), L"");
  // Reading must not create the file it failed to find.
  EXPECT_FALSE(qpxtest::FileExists(dir.File("none.ini")));
}

TEST(Profile, CutsValuesAndListsToTheBuffer) {
  TempDir dir;
  std::wstring file = Widen(dir.Write("a.ini", "[A]\r\nk=abcdef\r\nx=1\r\n[B]\r\n"));
  wchar_t buffer[16];
  // Four characters hold three of the value and the terminator, so abcdef is cut to abc and the
  // count is 3, without the terminator.
  EXPECT_EQ(GetPrivateProfileStringW(L"A", L"k", L"", buffer, 4, file.c_str()), 3u);
  EXPECT_EQ(std::wstring(buffer), L"abc");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  // With size 0 there isn't even room for a terminator, and the result is 0.
  EXPECT_EQ(GetPrivateProfileStringW(L"A", L"k", L"", buffer, 0, file.c_str()), 0u);

  // Lists: names each ended by 0, then one more 0; a cut list ends with two 0s.
  EXPECT_EQ(Read(file, nullptr, nullptr), std::wstring(L"A\0B\0", 4));
  // The count covers the 0 after each name but not the closing one: k, 0, x, 0 makes 4.
  EXPECT_EQ(Read(file, L"a", nullptr), std::wstring(L"k\0x\0", 4));
  EXPECT_EQ(Read(file, L"b", nullptr), L"");
  // The full list needs five characters: k, 0, x, 0, 0. With three, only k and the two closing
  // zeros fit, and the count is the size less 2.
  EXPECT_EQ(GetPrivateProfileStringW(L"A", nullptr, L"", buffer, 3, file.c_str()), 1u);
  EXPECT_EQ(buffer[0], L'k');
  EXPECT_EQ(buffer[1], L'\0');
  EXPECT_EQ(buffer[2], L'\0');
}

TEST(Profile, ReadsIntegersLikeWindows) {
  TempDir dir;
  std::wstring file = Widen(dir.Write(
      "n.ini", "[n]\nplain=42\nlead=12abc\nword=abc\nempty=\nneg=-1\nhex=0x1F\nspaced=  7  \nplus=+5\n"));
  // Digits count up to the first other character, so 12abc gives 12, and text without digits gives
  // 0. The default 99 is used only when the key is missing or its value is empty. The result is
  // unsigned, which turns -1 into 0xFFFFFFFF.
  struct Case {
    const wchar_t* key;
    UINT expected;
  } cases[] = {
      {L"plain", 42}, {L"lead", 12}, {L"word", 0},   {L"empty", 99},   {L"missing", 99},
      {L"neg", 0xFFFFFFFFu}, {L"hex", 31}, {L"spaced", 7}, {L"plus", 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPrivateProfileIntW(L"N", c.key, 99, file.c_str()), c.expected) << c.key;
}

// U+1F600 is stored as the two units D83D DE00, which have to be joined into one character on
// reading. The FF FE mark at the start tells the reader which encoding to use.
TEST(Profile, ReadsUtf16LeWithSurrogatePairs) {
  TempDir dir;
  std::wstring file =
      Widen(dir.Write("u.ini", Utf16Le(u"[IMGPARAM]\r\ndir=/home/用户/\U0001F600\r\nformat=PNG\r\n")));
  EXPECT_EQ(Read(file, L"imgparam", L"dir"), L"/home/用户/\U0001F600");
  EXPECT_EQ(Read(file, L"IMGPARAM", L"format"), L"PNG");
}

TEST(Profile, NewFileIsUtf8WithCrLfAndKeysInWriteOrder) {
  TempDir dir;
  std::wstring file = dir.WFile("new.ini");
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"a", L"1", file.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"b", L"中", file.c_str()));
  // An empty value is stored as "c="; only a null value means deletion.
  EXPECT_TRUE(WritePrivateProfileStringW(L"T", L"c", L"", file.c_str()));
  // A new file gets no encoding mark, and 中 appears as its three UTF-8 bytes.
  EXPECT_EQ(ReadFileBytes(dir.File("new.ini")), "[S]\r\na=1\r\nb=\xE4\xB8\xAD\r\n[T]\r\nc=\r\n");
}

// Each case makes one edit and compares the whole file. A null value deletes the key; a null key
// deletes the section with the blank lines after it, but not the comment before it. Replacing
// keeps the text in front of '=' as it was, so "K = old" becomes "K =new", and the rewrite turns
// bare line feeds into CR LF throughout.
TEST(Profile, EditsKeepLineOrderAndEncoding) {
  struct Case {
    const char* name;
    const char* before;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
    const char* after;
  } cases[] = {
      {"replace in place, first duplicate", "[s]\nx=1\nK = old\nk=dup\ny=2\n", L"S", L"k", L"new",
       "[s]\r\nx=1\r\nK =new\r\nk=dup\r\ny=2\r\n"},
      {"append before blank lines", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", L"A", L"z", L"3",
       "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
      {"append to empty section", "[a]\r\n[b]\r\n", L"a", L"z", L"3", "[a]\r\nz=3\r\n[b]\r\n"},
      {"new section at end", "[a]\r\nx=1", L"b", L"y", L"2", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
      {"delete key", "[a]\r\nx=1\r\ny=2\r\n", L"A", L"X", nullptr, "[a]\r\ny=2\r\n"},
      {"delete section", "; c\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", L"a", nullptr, nullptr,
       "; c\r\n[b]\r\ny=2\r\n"},
      {"keeps UTF-8 mark", "\xEF\xBB\xBF[a]\r\nx=1\r\n", L"a", L"x", L"2", "\xEF\xBB\xBF[a]\r\nx=2\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::wstring file = Widen(dir.Write("e.ini", c.before));
    EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, file.c_str())) << c.name;
    EXPECT_EQ(ReadFileBytes(dir.File("e.ini")), c.after) << c.name;
  }
}

TEST(Profile, Utf16LeFileStaysUtf16Le) {
  TempDir dir;
  // The file holds nothing but the mark, and that alone must decide the encoding of what is added.
  std::wstring file = Widen(dir.Write("u.ini", "\xFF\xFE"));
  EXPECT_TRUE(WritePrivateProfileStringW(L"IMGPARAM", L"dir", L"/家/\U0001F600", file.c_str()));
  EXPECT_EQ(ReadFileBytes(dir.File("u.ini")), Utf16Le(u"[IMGPARAM]\r\ndir=/家/\U0001F600\r\n"));
  EXPECT_EQ(Read(file, L"IMGPARAM", L"dir"), L"/家/\U0001F600");
}

TEST(Profile, DeletingSomethingAbsentWritesNothing) {
  TempDir dir;
  std::wstring file = dir.WFile("none.ini");
  EXPECT_TRUE(WritePrivateProfileStringW(L"a", L"x", nullptr, file.c_str()));
  // Deleting from a file that doesn't exist counts as success, for a key as well as for a section.
  EXPECT_TRUE(WritePrivateProfileStringW(L"a", nullptr, nullptr, file.c_str()));
  EXPECT_FALSE(qpxtest::FileExists(dir.File("none.ini")));
}

TEST(Profile, RefusesLineBreaksThatWouldForgeKeys) {
  TempDir dir;
  std::wstring file = Widen(dir.Write("a.ini", "[a]\r\nx=1\r\n"));
  // Stored as given, this value would read back as two lines, the second one a separate key named
  // format. The call has to refuse it and leave the file as it was.
  EXPECT_FALSE(WritePrivateProfileStringW(L"a", L"x", L"/tmp/evil\nformat=PDF", file.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(WritePrivateProfileStringW(L"a\r", L"x", L"1", file.c_str()));
  EXPECT_EQ(ReadFileBytes(dir.File("a.ini")), "[a]\r\nx=1\r\n");
}

TEST(Profile, WriteReplacesFileAtomicallyKeepingModeAndLink) {
  TempDir dir;
  std::string real = dir.Write("real.ini", "[a]\r\nx=1\r\n");
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  ASSERT_EQ(symlink(real.c_str(), dir.File("link.ini").c_str()), 0);

  // Writing through the link must change its target. A plain rename onto the link's name would
  // replace the link with a regular file and leave real.ini at its old value.
  EXPECT_TRUE(WritePrivateProfileStringW(L"a", L"x", L"2", dir.WFile("link.ini").c_str()));
  EXPECT_EQ(ReadFileBytes(real), "[a]\r\nx=2\r\n");
  struct stat info {};
  // lstat looks at the link itself, while stat below follows it to the file whose 0600 mode has to
  // survive the replacement.
  ASSERT_EQ(lstat(dir.File("link.ini").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // No temporary file is left beside it; the lock file of the real one stays.
  auto entries = FolderEntries(dir.Path());
  std::sort(entries.begin(), entries.end());
  // The lock is named after the target, not the link, so writers that come by either path meet at
  // the same lock.
  EXPECT_EQ(entries, (std::vector<std::string>{".real.ini.lock", "link.ini", "real.ini"}));
}

// Settings hold the user's paths: a new file is the user's alone, an older one loses the
// rights of group and others at its next write.
TEST(Profile, WrittenFilesAreReadableByTheUserOnly) {
  TempDir dir;
  const std::string older = dir.Write("older.ini", "[a]\r\nx=1\r\n");
  ASSERT_EQ(chmod(older.c_str(), 0664), 0);
  const mode_t mask = umask(0);  // even with no mask at all
  EXPECT_TRUE(WritePrivateProfileStringW(L"a", L"x", L"2", dir.WFile("new.ini").c_str()));
  EXPECT_TRUE(WritePrivateProfileStringW(L"a", L"x", L"2", dir.WFile("older.ini").c_str()));
  umask(mask);
  for (const char* name : {"new.ini", "older.ini"}) {
    struct stat info {};
    ASSERT_EQ(stat(dir.File(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }
}

TEST(Profile, WriteIntoMissingFolderFailsAndLeavesNothing) {
  TempDir dir;
  std::wstring file = dir.WFile("missing/a.ini");
  // Cleared first, so that a nonzero error afterwards can only come from the failed write.
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(L"a", L"x", L"1", file.c_str()));
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

// Every write edits the whole file, so two writers that start from the same old text would drop
// one of the keys. All 80 keys (8 threads with 10 each) must be there at the end.
TEST(Profile, ParallelWritersToOneFileLoseNoKey) {
  TempDir dir;
  std::wstring file = dir.WFile("p.ini");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&file, t] {
      for (int i = 0; i < 10; ++i) {
        std::wstring key = L"k" + std::to_wstring(t) + L"_" + std::to_wstring(i);
        // The result isn't checked here; a write that failed shows up as a missing key in the
        // loops below.
        WritePrivateProfileStringW(L"s", key.c_str(), L"v", file.c_str());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t)
    for (int i = 0; i < 10; ++i) {
      std::wstring key = L"k" + std::to_wstring(t) + L"_" + std::to_wstring(i);
      EXPECT_EQ(Read(file, L"s", key.c_str()), L"v") << key;
    }
}

// The same demand across processes, where a mutex inside one process would not help: 4 children
// write 25 keys each, and the parent looks for all 100.
TEST(Profile, WritersInSeveralProcessesLoseNoKey) {
  TempDir dir;
  std::wstring file = dir.WFile("shared.ini");
  constexpr int kProcesses = 4, kKeys = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) {
        std::wstring key = L"p" + std::to_wstring(p) + L"_" + std::to_wstring(i);
        ok &= WritePrivateProfileStringW(L"s", key.c_str(), L"v", file.c_str()) != FALSE;
      }
      // _exit ends the child without running the test program's exit handlers or flushing output
      // buffers copied by fork. The exit status carries the result to the parent.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // Reading starts only after all children have been waited for, so every write is finished by
    // then.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kKeys; ++i) {
      std::wstring key = L"p" + std::to_wstring(p) + L"_" + std::to_wstring(i);
      EXPECT_EQ(Read(file, L"s", key.c_str()), L"v") << Narrow(key);
    }
}

TEST(Profile, TemporaryFileOfAKilledWriterGoesWithTheNextWrite) {
  TempDir dir;
  std::string ini = dir.Write("a.ini", "[a]\r\nx=1\r\n");
  dir.Write(".a.ini.Xy12Zq", "[a]\r\nx=half written");  // what a writer killed before its rename leaves
  dir.Write(".b.ini.Xy12Zq", "another file's");
  dir.Write(".a.ini.notmine", "not a temporary name");
  // This write should clear only its own file's leftover. The one of b.ini belongs to another
  // file, and "notmine" has seven characters where a temporary name such as Xy12Zq has six.
  EXPECT_TRUE(WritePrivateProfileStringW(L"a", L"x", L"2", dir.WFile("a.ini").c_str()));
  EXPECT_EQ(ReadFileBytes(ini), "[a]\r\nx=2\r\n");
  auto entries = FolderEntries(dir.Path());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{".a.ini.lock", ".a.ini.notmine", ".b.ini.Xy12Zq", "a.ini"}));
}
