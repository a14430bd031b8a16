/*
 * Composes the path a conversion result should get and claims a free name by creating an empty
 * file there. ReserveOutputPath and MakeUniquePath both go through ReserveUnique, which holds
 * g_namingLock while ReserveFirstFree tries numbered names. MakeUniquePathW uses the same search
 * under its own lock, and CreateUniqueFile runs a separate loop without a lock. The exclusive
 * create decides who owns a name, while the locks only order threads of this process.
 */
#include "conversion/OutputNaming.h"

#include "foundation/Charset.h"
#include "foundation/FolderTree.h"
#include "foundation/PathUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

using SOUI::SStringW;

namespace {

// Guards the check-and-reserve of MakeUniquePath. Taken after the folder lock, never before.
std::mutex g_namingLock;

// Two overloads, so that ReserveFirstFree can narrow either text type with the same call.
std::string ToUtf8(const std::wstring& text) { return WideToUtf8Str(text); }
std::string ToUtf8(const SStringW& text) { return WideToUtf8Str(text.ToStdString()); }

// lstat does not follow links, so a dangling symbolic link also counts as a taken name. A failed
// lstat reads as "free", and the create that follows then reports the real reason.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// Taken sends the search on to the next number, Failed ends it.
enum class Reserve { Created, Taken, Failed };

// Exclusive create: a file that appeared after the existence test is left alone.
Reserve ReserveFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    close(fd);
    return Reserve::Created;
  }
  return errno == EEXIST ? Reserve::Taken : Reserve::Failed;
}

// ASCII letters only, as the C runtime lowers in its default locale.
SStringW AsciiLower(SStringW text) {
  // Works on the by-value copy, so the caller's text stays as it was. "JPG" becomes "jpg", while a
  // letter such as "É" is left alone.
  for (int i = 0; i < text.GetLength(); ++i) {
    wchar_t ch = text[i];
    if (ch >= L'A' && ch <= L'Z') text.SetAt(i, static_cast<wchar_t>(ch - L'A' + L'a'));
  }
  return text;
}

// dir must already end in "/", as nothing is put between it and base: "/a/", "b", 2 and "png" give
// "/a/b(2).png".
SStringW Candidate(const SStringW& dir, const SStringW& base, int counter, const SStringW& ext) {
  SStringW name = dir + base;
  if (counter > 0) name.AppendFormat(L"(%d)", counter);
  // On Linux "name." is another file than "name", so no dot without an extension.
  if (!ext.IsEmpty()) name += L"." + ext;
  return name;
}

// The first name nameOf(0), nameOf(1), ... that could be created exclusively; empty with error
// set when one could not be created for another reason than that it exists.
template <typename Text, typename NameOf>
Text ReserveFirstFree(NameOf nameOf, int& error) {
  for (int counter = 0;; ++counter) {
    Text candidate = nameOf(counter);
    std::string narrow = ToUtf8(candidate);
    // The existence test only spares a create that would fail. ReserveFile still decides, because
    // a file can appear between the two calls.
    Reserve outcome = Exists(narrow) ? Reserve::Taken : ReserveFile(narrow);
    if (outcome == Reserve::Created) return candidate;
    if (outcome == Reserve::Failed) {
      error = errno;
      return Text();
    }
    // Tested before the increment, so the counter cannot overflow.
    if (counter == INT_MAX) {
      error = EEXIST;
      return Text();
    }
  }
}

// MakeUniquePath: the reserved name, or empty with error set.
SStringW ReserveUnique(const SStringW& path, int& error) {
  const SStringW dir = PathGetDir(path);
  const SStringW base = PathGetBaseName(path);
  const SStringW ext = PathGetExtension(path);

  std::lock_guard<std::mutex> lock(g_namingLock);
  // Number 0 is the path exactly as given, not put together from its parts, which can differ:
  // "/a/name." has an empty extension, so its numbered form is "/a/name(1)" without the dot.
  return ReserveFirstFree<SStringW>(
      [&](int counter) { return counter > 0 ? Candidate(dir, base, counter, ext) : path; }, error);
}

}  // namespace

SStringW ComposeOutputPath(const ImgParam& param, const SStringW& sourcePath) {
  // The match is anywhere in the text, so a format such as "PNG8" would also end as "png".
  SStringW ext = param.format.Find(L"PNG") >= 0 ? SStringW(L"PNG") : param.format;

  SStringW folder;
  if (param.WritesToFolder()) {
    folder = param.GetOutputDir(false) + L"/";
  } else {
    folder = sourcePath.Left(sourcePath.ReverseFind(L'/'));
    folder += param.productSubfolder ? SStringW(L"/") + kProductDisplayName + L"/" : SStringW(L"/");
  }
  // The source's extension is dropped, so "/p/a.jpg" and "/p/a.bmp" compose the same path. Telling
  // them apart is left to the step that makes the name unique.
  return folder + PathGetBaseName(sourcePath) + L"." + AsciiLower(ext);
}

SStringW ReserveOutputPath(const ImgParam& param, const SStringW& sourcePath, bool createFolder,
                           std::wstring* failure) {
  SStringW path = ComposeOutputPath(param, sourcePath);
  if (createFolder) {
    SStringW folder = path.Left(path.ReverseFind(L'/'));
    struct stat info {};
    // The result of the folder creation is not looked at: if the folder is still missing,
    // reserving the name fails and its errno text reaches the caller.
    if (!folder.IsEmpty() && stat(ToUtf8(folder).c_str(), &info) != 0) CreateFolderTree(folder);
  }
  int error = 0;
  SStringW reserved = ReserveUnique(path, error);
  // Cleared on success too, so text from an earlier call cannot pass for an error of this one.
  if (failure) failure->clear();
  if (reserved.IsEmpty() && failure) {
    SStringW text;
    text.Format(L"Err:无法创建输出文件 (%s)\r\n%s", Utf8ToWideStr(std::strerror(error)).c_str(), path.c_str());
    *failure = text.ToStdString();
  }
  return reserved;
}

SStringW MakeUniquePath(const SStringW& path, const SStringW& /*unused*/) {
  int error = 0;
  SStringW result = ReserveUnique(path, error);
  // Set from the saved value at the end, since releasing the lock and freeing strings come after
  // the failed create and could change errno.
  if (result.IsEmpty()) errno = error;
  return result;
}

std::wstring MakeUniquePathW(const std::wstring& path) {
  // Independent of g_namingLock, so this function and MakeUniquePath can try the same name at
  // once. The exclusive create lets one of them win and the other moves on.
  static std::mutex twinLock;
  std::lock_guard<std::mutex> lock(twinLock);

  size_t slash = path.rfind(L'/');
  const std::wstring prefix = slash == std::wstring::npos ? path : path.substr(0, slash);
  const std::wstring base = PathGetBaseNameW(path);
  const std::wstring ext = GetFileExt(path);

  int error = 0;
  std::wstring result = ReserveFirstFree<std::wstring>(
      [&](int n) {
        if (n == 0) return path;
        std::wstring name = prefix + L"/" + base + L"(" + std::to_wstring(n) + L")";
        if (!ext.empty()) name += L"." + ext;
        return name;
      },
      error);
  if (result.empty()) errno = error;
  return result;
}

SStringW CreateUniqueFile(const SStringW& folder, const SStringW& name, const SStringW& ext) {
  SStringW stem = folder;
  // The empty test comes first, so the last character is read only when there is one.
  if (stem.IsEmpty() || stem[stem.GetLength() - 1] != L'/') stem += L"/";
  stem += name;

  for (int i = 0; i <= 65534; ++i) {
    SStringW candidate;
    if (i == 0) candidate.Format(L"%s.%s", stem.c_str(), ext.c_str());
    else candidate.Format(L"%s_%s_%d.%s", stem.c_str(), L"format", i, ext.c_str());
    std::string narrow = ToUtf8(candidate);
    // PATH_MAX counts the closing 0 byte, so a text of that length is already too long. Higher
    // numbers never shorten the name, so the search ends here.
    if (narrow.size() >= PATH_MAX) return SStringW();
    switch (ReserveFile(narrow)) {
      case Reserve::Created: return candidate;
      // Continues the for loop, not the switch: the next number is tried.
      case Reserve::Taken: continue;
      case Reserve::Failed: return SStringW();
    }
  }
  return SStringW();
}

SStringW PathGetDir(const SStringW& path) {
  int slash = path.ReverseFind(L'/');
  return slash < 0 ? path : path.Left(slash + 1);
}

SStringW PathGetBaseName(const SStringW& path) {
  int slash = path.ReverseFind(L'/');
  if (slash < 0) return SStringW();
  SStringW name = path.Mid(slash + 1);
  // A name that starts with its only dot has an empty base: "/a/.profile" gives "" here and
  // "profile" from PathGetExtension.
  int dot = name.ReverseFind(L'.');
  return dot < 0 ? name : name.Left(dot);
}

std::wstring PathGetBaseNameW(const std::wstring& path) {
  size_t slash = path.rfind(L'/');
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

SStringW PathGetExtension(const SStringW& path) {
  int slash = path.ReverseFind(L'/');
  int dot = path.ReverseFind(L'.');
  // A dot before the last "/" belongs to a folder: in "/a.b/c" the dot is at 2 and the slash at 4,
  // so there is no extension.
  if (dot < 0 || dot < slash) return SStringW();
  return path.Mid(dot + 1);
}

FILE* OpenFileWithMode(const std::wstring& path, const std::wstring& mode) {
  // Both narrowed strings are temporaries that live until fopen has returned, so the pointers stay
  // valid for the call.
  return fopen(ToUtf8(path).c_str(), ToUtf8(mode).c_str());
}
