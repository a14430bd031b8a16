#include "shell/OutputFolderCheck.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "conversion/OutputNaming.h"
#include "foundation/FolderTree.h"
#include "foundation/ProductName.h"
#include "foundation/Charset.h"
#include "foundation/SystemFolders.h"
#include "shell/DataFolders.h"
#include "uiext/MgrModalDlg.h"
#include "uiext/SDlgTipChina.h"
#include "win/shell.h"

using SOUI::SStringW;
namespace fs = std::filesystem;

namespace {

bool EndsWithSlash(const SStringW& s) {
  return !s.IsEmpty() && s.c_str()[s.GetLength() - 1] == L'/';
}

std::string Narrow(const SStringW& path) {
  return Utf16ToUtf8(std::wstring(path.c_str()));
}

// The folder with the product sub-folder when asked, without a trailing "/" (but "/" itself).
SStringW TargetOf(SStringW folder, bool productSubfolder) {
  if (productSubfolder) {
    if (!EndsWithSlash(folder)) folder += L"/";
    folder += kProductDisplayName;
  }
  if (folder.GetLength() > 1 && EndsWithSlash(folder)) folder = folder.Left(folder.GetLength() - 1);
  return folder;
}

struct Verdict {
  bool writable { false };
  uint64_t freeBytes { 0 };
  bool Passes() const { return writable && freeBytes >= kOutputMinFreeBytes; }
};

Verdict Examine(const SStringW& target, IFolderCheckSystem& system) {
  Verdict v;
  v.writable = system.CreateFolderTree(target) && system.ProbeWrite(target);
  v.freeBytes = system.FreeBytes(target);
  return v;
}

// The user's writable folder on the file system with the most free space (equal space keeps
// the order of preference); empty when there is none.
SStringW Recommend(IFolderCheckSystem& system) {
  std::vector<DriveCandidate> taken;
  for (SStringW folder : system.CandidateFolders()) {
    folder = TargetOf(folder, false);
    if (folder.IsEmpty() || folder == L"/" || system.IsMountPoint(folder)) continue;
    bool created = false;
    if (!system.FolderExists(folder)) {
      created = system.CreateOneFolder(folder);
      if (!created) continue;
    }
    const bool writable = system.ProbeWrite(folder);
    const uint64_t freeBytes = system.FreeBytes(folder);
    if (created) system.RemoveEmptyFolder(folder);
    if (writable) taken.push_back({folder, freeBytes});
  }
  std::stable_sort(taken.begin(), taken.end(),
                   [](const DriveCandidate& a, const DriveCandidate& b) { return a.freeBytes > b.freeBytes; });
  return taken.empty() ? SStringW() : taken.front().path;
}

enum class Offer { Proceed, Refuse, Accepted };

// After a failed verdict: asks whether to write into the recommendation instead.
Offer OfferRecommendation(const SStringW& target, const Verdict& v, bool warnLowSpace, bool productSubfolder,
                          IFolderCheckSystem& system, SStringW* recommended) {
  *recommended = Recommend(system);
  // No better place to offer: the tasks run and fail one by one with their own texts.
  if (recommended->IsEmpty() || TargetOf(*recommended, productSubfolder) == target) return Offer::Proceed;
  SStringW tail = L"，推荐导出至" + *recommended;
  if (productSubfolder) {
    if (!EndsWithSlash(tail)) tail += L"/";
    tail += kProductDisplayName;
  }
  FolderCheckDialog dialog;
  if (!v.writable) {
    dialog.title = L"提示";
    dialog.okText = L"确认";
    dialog.cancelText = L"取消";
    dialog.lines = {L"当前路径无法创建" + tail};
  } else {
    if (!warnLowSpace) return Offer::Refuse;
    dialog.title = L"磁盘空间不足";
    dialog.okText = L"更换到推荐目录";
    dialog.cancelText = L"取消";
    dialog.lines = {L"输出目录剩余空间不足，继续处理可能导致部分任务失败", tail};
  }
  return system.Ask(dialog) == 1 ? Offer::Accepted : Offer::Refuse;
}

class RealSystem : public IFolderCheckSystem {
 public:
  bool CreateFolderTree(const SStringW& folder) override { return ::CreateFolderTree(folder); }
  bool CreateOneFolder(const SStringW& folder) override { return ::mkdir(Narrow(folder).c_str(), 0777) == 0; }
  void RemoveEmptyFolder(const SStringW& folder) override { ::rmdir(Narrow(folder).c_str()); }
  bool FolderExists(const SStringW& folder) override {
    struct stat st {};
    return ::stat(Narrow(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  bool ProbeWrite(const SStringW& folder) override {
    // The probe takes a free name, so an existing "test" is never touched.
    const std::wstring probe = MakeUniquePathW(std::wstring(folder.c_str()) + L"/test");
    FILE* file = OpenFileWithMode(probe, L"wb");
    const bool ok = file != nullptr;
    if (file) std::fclose(file);
    ::unlink(Utf16ToUtf8(probe).c_str());
    return ok;
  }
  uint64_t FreeBytes(const SStringW& folder) override {
    struct statvfs st {};
    if (::statvfs(Narrow(folder).c_str(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  }
  bool IsMountPoint(const SStringW& folder) override {
    struct stat self {}, parent {};
    const std::string path = Narrow(folder);
    if (::stat(path.c_str(), &self) != 0 || ::stat((path + "/..").c_str(), &parent) != 0) return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
  }
  std::vector<SStringW> CandidateFolders() override {
    std::vector<SStringW> out;
    const std::wstring pictures = CSysSpecialFolder::GetPicturesFolder();
    if (!pictures.empty()) out.emplace_back(pictures.c_str());
    if (const char* home = std::getenv("HOME"); home && *home) out.emplace_back(Utf8ToUtf16(home).c_str());
    return out;
  }
  int Ask(const FolderCheckDialog& dialog) override {
    SOUI::SDlgTipChina dlg(dialog.title, dialog.okText, dialog.cancelText);
    for (const SStringW& line : dialog.lines) dlg.AddText(line);
    return static_cast<int>(dlg.DoModal(SOUI::CMgrModalDlg::Instance().GetTopOwner()));
  }
};

// The canonical form of an existing path (links resolved), empty when it has none.
fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? fs::path() : c;
}

bool IsInside(const fs::path& path, const fs::path& root) {
  if (path.empty() || root.empty()) return false;
  auto r = root.begin(), p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (*r == fs::path()) continue;  // a trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

IFolderCheckSystem& RealFolderCheckSystem() {
  static RealSystem system;
  return system;
}

bool CheckOutputFolder(SStringW& folder, bool warnLowSpace, bool productSubfolder, IFolderCheckSystem& system) {
  const SStringW target = TargetOf(folder, productSubfolder);
  const Verdict v = Examine(target, system);
  if (v.Passes()) return true;
  SStringW recommended;
  switch (OfferRecommendation(target, v, warnLowSpace, productSubfolder, system, &recommended)) {
    case Offer::Proceed: return true;
    case Offer::Refuse: return false;
    case Offer::Accepted: folder = recommended; return true;
  }
  return false;
}

bool CheckSourceFolders(const std::vector<SStringW>& folders, bool warnLowSpace, bool productSubfolder,
                        SStringW* redirect, IFolderCheckSystem& system) {
  std::set<std::wstring> seen;
  for (const SStringW& folder : folders) {
    const SStringW target = TargetOf(folder, productSubfolder);
    if (!seen.insert(target.c_str()).second) continue;
    const Verdict v = Examine(target, system);
    if (v.Passes()) continue;
    SStringW recommended;
    switch (OfferRecommendation(target, v, warnLowSpace, productSubfolder, system, &recommended)) {
      case Offer::Proceed: continue;
      case Offer::Refuse: return false;
      case Offer::Accepted:
        if (redirect) *redirect = recommended;
        return true;
    }
  }
  return true;
}

bool ClearFolderFiles(const SStringW& folder) {
  return ClearFolderFiles(folder, {ModuleImageFolder(), GetTempFolder()});
}

bool ClearFolderFiles(const SStringW& folder, const std::vector<std::wstring>& ownTempFolders) {
  const fs::path wanted(Narrow(folder));
  std::error_code ec;
  if (!fs::is_directory(wanted, ec)) ::mkdir(wanted.c_str(), 0700);
  const fs::path real = Canonical(wanted);
  const bool own = std::any_of(ownTempFolders.begin(), ownTempFolders.end(), [&](const std::wstring& root) {
    return !root.empty() && IsInside(real, Canonical(fs::path(Utf16ToUtf8(root))));
  });
  if (!own) return false;
  for (fs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // A link is removed itself, never what it points at.
    if (it->is_symlink(typeError) || !it->is_directory(typeError)) ::unlink(it->path().c_str());
  }
  return true;
}

bool DeleteFolderTree(const SStringW& path) {
  if (path.IsEmpty()) return false;
  const fs::path real = Canonical(fs::path(Narrow(path)));
  if (real.empty()) return false;
  if (real == fs::path("/")) return false;
  if (const char* home = std::getenv("HOME"); home && *home && real == Canonical(fs::path(home))) return false;
  if (RealFolderCheckSystem().IsMountPoint(SStringW(Utf8ToUtf16(real.string()).c_str()))) return false;
  std::wstring from = Utf8ToUtf16(real.string());
  from.push_back(L'\0');  // double NUL-terminated
  SHFILEOPSTRUCTW op {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NO_UI;
  return SHFileOperationW(&op) == 0;
}
