/*
 * Tests by real trial whether an output folder can take a batch, offers a better one when it
 * cannot, and holds two guarded deletion helpers. CheckOutputFolder and CheckSourceFolders turn
 * each folder into its target with TargetOf, let Examine try it, and hand a failure to
 * OfferRecommendation, which asks Recommend for a place and then the user. These steps reach the
 * disk and the dialog through IFolderCheckSystem, and RealSystem is its implementation on POSIX
 * calls. The deletion helpers work on canonical paths, so their guards judge the real location and
 * not the spelling.
 */
#include "shell/OutputFolderCheck.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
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

// LowSpace fails Passes but still counts as Writable, and that difference picks the dialog and
// decides which folder CheckSourceFolders names.
struct Verdict {
  FolderProblem problem { FolderProblem::None };
  bool Passes() const { return problem == FolderProblem::None; }
  bool Writable() const { return problem == FolderProblem::None || problem == FolderProblem::LowSpace; }
};

// Tries the target as the conversion would use it, and leaves nothing behind: levels that are
// missing are made one by one for the probe and removed again (only those, only when empty);
// the conversion makes them itself when it writes.
Verdict Examine(const SStringW& target, IFolderCheckSystem& system) {
  // Walks up from the target to the first existing folder, collecting missing levels deepest
  // first. With only /a present, /a/b/c gives missing = {/a/b/c, /a/b} and level = /a.
  std::vector<SStringW> missing;
  SStringW level = target;
  while (!level.IsEmpty() && level != L"/" && !system.FolderExists(level)) {
    missing.push_back(level);
    const int slash = level.ReverseFind(L'/');
    // A slash at index 0 means the parent is the root, which Left(0) would turn into an empty
    // string.
    level = slash <= 0 ? SStringW(L"/") : level.Left(slash);
  }
  const SStringW existing = level.IsEmpty() ? SStringW(L"/") : level;
  std::vector<SStringW> created;
  bool made = true;
  // Reverse order makes the outermost level first, since CreateOneFolder needs an existing parent.
  // The loop stops at the first failure, and created then holds just the levels to undo.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!system.CreateOneFolder(*it)) {
      made = false;
      break;
    }
    created.push_back(*it);
  }
  Verdict v;
  if (!made) {
    // The nearest folder that exists decides: it refuses new entries, or the path cannot be.
    v.problem = system.ProbeWrite(existing) ? FolderProblem::Missing
                : system.FreeBytes(existing) == 0 && !system.ReadOnly(existing) ? FolderProblem::Full
                                                                                 : FolderProblem::ReadOnly;
  } else {
    // Measured while the created levels still exist, because the target has to be there for both
    // questions. Zero free bytes turns a failed probe into Full only when the file system is not
    // mounted read-only.
    const uint64_t freeBytes = system.FreeBytes(target);
    if (!system.ProbeWrite(target))
      v.problem = freeBytes == 0 && !system.ReadOnly(target) ? FolderProblem::Full : FolderProblem::ReadOnly;
    else if (freeBytes < kOutputMinFreeBytes)
      v.problem = FolderProblem::LowSpace;
  }
  // Deepest level first, so each folder is empty when its turn comes. This also runs after a
  // partial creation.
  for (auto it = created.rbegin(); it != created.rend(); ++it) system.RemoveEmptyFolder(*it);
  return v;
}

// The user's writable folder on the file system with the most free space (equal space keeps
// the order of preference); empty when there is none.
SStringW Recommend(IFolderCheckSystem& system) {
  std::vector<DriveCandidate> taken;
  // Each candidate is probed like a target, but only one missing level is made for it. Free space
  // merely ranks the candidates here; kOutputMinFreeBytes is not applied.
  for (SStringW folder : system.CandidateFolders()) {
    folder = TargetOf(folder, false);
    // TargetOf has already cut a trailing slash, so the comparison with the root is exact.
    if (folder.IsEmpty() || folder == L"/" || system.IsMountPoint(folder)) continue;
    bool created = false;
    if (!system.FolderExists(folder)) {
      created = system.CreateOneFolder(folder);
      if (!created) continue;
    }
    const bool writable = system.ProbeWrite(folder);
    const uint64_t freeBytes = system.FreeBytes(folder);
    // Removed only after both measurements, which need the folder, and only if this pass made it.
    if (created) system.RemoveEmptyFolder(folder);
    if (writable) taken.push_back({folder, freeBytes});
  }
  // Pictures and home on one file system report the same free bytes, so the stable sort leaves
  // Pictures in front.
  std::stable_sort(taken.begin(), taken.end(),
                   [](const DriveCandidate& a, const DriveCandidate& b) { return a.freeBytes > b.freeBytes; });
  return taken.empty() ? SStringW() : taken.front().path;
}

// Proceed goes on with the folder unchanged, Refuse stops the caller, and Accepted means the
// recommendation replaces the failed folder.
enum class Offer { Proceed, Refuse, Accepted };

SStringW ProblemText(FolderProblem problem) {
  switch (problem) {
    case FolderProblem::ReadOnly: return L"原因：该文件夹是只读的，没有写入权限";
    case FolderProblem::Missing: return L"原因：该文件夹不存在，且无法创建";
    case FolderProblem::Full: return L"原因：磁盘已满";
    default: return SStringW();
  }
}

// After a failed verdict on target (and others more folders): asks whether to write into the
// recommendation instead.
Offer OfferRecommendation(const SStringW& target, int others, const Verdict& v, bool warnLowSpace,
                          bool productSubfolder, IFolderCheckSystem& system, SStringW* recommended) {
  *recommended = Recommend(system);
  // No better place to offer: the tasks run and fail one by one with their own texts.
  if (recommended->IsEmpty() || TargetOf(*recommended, productSubfolder) == target) return Offer::Proceed;
  // The sub-folder is added only to the text shown. *recommended stays without it because the
  // callers hand on a base folder, and TargetOf would otherwise append the name a second time.
  SStringW offered = *recommended;
  if (productSubfolder) {
    if (!EndsWithSlash(offered)) offered += L"/";
    offered += kProductDisplayName;
  }
  SStringW named = target;
  // others excludes the named folder, so three failed targets arrive as others = 2 and the text
  // says 3.
  if (others > 0) {
    SStringW more;
    more.Format(L" 等%d个文件夹", others + 1);
    named += more;
  }
  FolderCheckDialog dialog;
  // An unwritable folder asks whatever warnLowSpace says; the flag only governs the low-space case
  // below. Both come after the Proceed return, so a folder short of space with no better place
  // goes on even when warnLowSpace is false.
  if (!v.Writable()) {
    dialog.title = L"提示";
    dialog.okText = L"确认";
    dialog.cancelText = L"取消";
    dialog.lines = {L"无法写入文件夹：" + named, ProblemText(v.problem), L"推荐本次导出至" + offered};
  } else {
    if (!warnLowSpace) return Offer::Refuse;
    dialog.title = L"磁盘空间不足";
    dialog.okText = L"更换到推荐目录";
    dialog.cancelText = L"取消";
    dialog.lines = {L"输出目录剩余空间不足，继续处理可能导致部分任务失败", L"输出目录：" + named,
                    L"，推荐导出至" + offered};
  }
  return system.Ask(dialog) == 1 ? Offer::Accepted : Offer::Refuse;
}

class RealSystem : public IFolderCheckSystem {
 public:
  // mkdir also fails when the folder already exists, so true means this call made it and the
  // caller may remove it again.
  bool CreateOneFolder(const SStringW& folder) override { return ::mkdir(Narrow(folder).c_str(), 0777) == 0; }
  // rmdir refuses a folder with entries, so anything written there in the meantime survives.
  void RemoveEmptyFolder(const SStringW& folder) override { ::rmdir(Narrow(folder).c_str()); }
  // stat follows links, so a link to a folder counts as a folder.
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
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. The cast comes
    // first so that the product is computed in 64 bits.
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  }
  bool ReadOnly(const SStringW& folder) override {
    struct statvfs st {};
    return ::statvfs(Narrow(folder).c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
  }
  // A mount point lies on another device than its parent. The root is its own parent, so there the
  // equal inode numbers give it away. A path that cannot be read is reported as no mount point.
  bool IsMountPoint(const SStringW& folder) override {
    struct stat self {}, parent {};
    const std::string path = Narrow(folder);
    if (::stat(path.c_str(), &self) != 0 || ::stat((path + "/..").c_str(), &parent) != 0) return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
  }
  // The order matters: Recommend keeps it for candidates with equal free space.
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

// Compares whole components, so /tmp/ab is not inside /tmp/a, as a plain prefix test would claim.
// A path equal to the root counts as inside, and an empty path on either side, such as a failed
// Canonical, never matches.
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

// On acceptance folder receives the recommendation without the product sub-folder; in every other
// outcome it is left as it was.
bool CheckOutputFolder(SStringW& folder, bool warnLowSpace, bool productSubfolder, IFolderCheckSystem& system) {
  const SStringW target = TargetOf(folder, productSubfolder);
  const Verdict v = Examine(target, system);
  if (v.Passes()) return true;
  SStringW recommended;
  switch (OfferRecommendation(target, 0, v, warnLowSpace, productSubfolder, system, &recommended)) {
    case Offer::Proceed: return true;
    case Offer::Refuse: return false;
    case Offer::Accepted: folder = recommended; return true;
  }
  return false;
}

// Example: /a is short of space, /b is read-only, and /a is queued twice. Two targets are
// examined, failedTargets ends at 2, the dialog names /b, and failedSources is /a, /b, /a.
bool CheckSourceFolders(const std::vector<SStringW>& folders, bool warnLowSpace, bool productSubfolder,
                        SourceRedirect* redirect, IFolderCheckSystem& system) {
  // Cleared first, so an earlier batch's redirect cannot survive when nothing fails or the user
  // declines.
  if (redirect) *redirect = SourceRedirect();
  std::map<std::wstring, Verdict> verdicts;  // by target: each is tried once
  std::vector<SStringW> failedSources;
  SStringW firstTarget;
  Verdict first;
  int failedTargets = 0;
  for (const SStringW& folder : folders) {
    const SStringW target = TargetOf(folder, productSubfolder);
    auto known = verdicts.find(target.c_str());
    const bool tried = known != verdicts.end();
    const Verdict v = tried ? known->second : Examine(target, system);
    if (!tried) verdicts.emplace(target.c_str(), v);
    if (v.Passes()) continue;
    // Stored as the source folder, not the target: without the product sub-folder and without a
    // trailing slash.
    failedSources.push_back(TargetOf(folder, false));
    // A repeated target must not raise the number of folders shown in the dialog.
    if (tried) continue;
    // The dialog names an unwritable folder before one that is only short of space.
    if (failedTargets == 0 || (first.Writable() && !v.Writable())) {
      firstTarget = target;
      first = v;
    }
    ++failedTargets;
  }
  if (failedTargets == 0) return true;
  SStringW recommended;
  switch (OfferRecommendation(firstTarget, failedTargets - 1, first, warnLowSpace, productSubfolder, system,
                              &recommended)) {
    case Offer::Proceed: return true;
    case Offer::Refuse: return false;
    case Offer::Accepted:
      if (redirect) {
        redirect->sources = failedSources;
        redirect->folder = recommended;
      }
      return true;
  }
  return false;
}

bool ClearFolderFiles(const SStringW& folder) {
  return ClearFolderFiles(folder, {ModuleImageFolder(), GetTempFolder()});
}

bool ClearFolderFiles(const SStringW& folder, const std::vector<std::wstring>& ownTempFolders) {
  const fs::path wanted(Narrow(folder));
  std::error_code ec;
  // The folder has to exist before Canonical can resolve it. Mode 0700 keeps a newly made one
  // private to the user.
  if (!fs::is_directory(wanted, ec)) ::mkdir(wanted.c_str(), 0700);
  const fs::path real = Canonical(wanted);
  // Both sides are resolved, so a link placed inside a temporary folder but leading elsewhere does
  // not pass. An empty root is skipped.
  const bool own = std::any_of(ownTempFolders.begin(), ownTempFolders.end(), [&](const std::wstring& root) {
    return !root.empty() && IsInside(real, Canonical(fs::path(Utf16ToUtf8(root))));
  });
  if (!own) return false;
  // ec ends the walk on a reading error, while typeError is separate so that one unreadable entry
  // does not stop the rest. The result stays true even if single files could not be removed.
  for (fs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // A link is removed itself, never what it points at.
    if (it->is_symlink(typeError) || !it->is_directory(typeError)) ::unlink(it->path().c_str());
  }
  return true;
}

bool DeleteFolderTree(const SStringW& path) {
  if (path.IsEmpty()) return false;
  // Resolved before the guards, so a link or a spelling with ".." is compared as the folder it
  // leads to. A path that does not exist resolves to nothing and is refused.
  const fs::path real = Canonical(fs::path(Narrow(path)));
  if (real.empty()) return false;
  if (real == fs::path("/")) return false;
  if (const char* home = std::getenv("HOME"); home && *home && real == Canonical(fs::path(home))) return false;
  if (RealFolderCheckSystem().IsMountPoint(SStringW(Utf8ToUtf16(real.string()).c_str()))) return false;
  // pFrom is a list of strings ended by an empty one: the pushed NUL ends the path, and the
  // terminator of c_str() ends the list.
  std::wstring from = Utf8ToUtf16(real.string());
  from.push_back(L'\0');  // double NUL-terminated
  SHFILEOPSTRUCTW op {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NO_UI;
  return SHFileOperationW(&op) == 0;
}
