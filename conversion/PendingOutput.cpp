/*
 * Lets a conversion write under a temporary name and gives the result its final name afterwards.
 * BeginOutput creates and journals the temporary file, then the caller ends with PlaceOutput to
 * move it or DropOutput to delete it. The journal descriptor is shared by all threads under
 * g_journalLock, and its file lock tells RemoveLeftoverOutputs whether the owner still runs.
 * SetOutputJournalFolder has to come before the first BeginOutput for that output to be listed.
 */
#include "conversion/PendingOutput.h"

#include "conversion/OutputNaming.h"
#include "foundation/Charset.h"
#include "foundation/FolderTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

using SOUI::SStringW;

namespace {

// BeginOutput builds names with this prefix and RemoveIfLeftover deletes nothing without it, so
// files listed under another prefix would stay behind.
constexpr const char* kTempPrefix = ".qpx-out-";
// Used both to name this process's journal and to find those of others, so the two must keep
// matching.
constexpr const char* kJournalPrefix = "outputs-";

std::mutex g_journalLock;
int g_journal = -1;  // this process's journal, locked for its lifetime

std::string Narrow(const std::wstring& text) { return WideToUtf8Str(text); }

// Ignores case, so ".MPC" counts too. CompanionOf relies on the match being exactly four
// characters long.
bool EndsWithMpc(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mpc";
}

// "<stem>.cache" beside "<stem>.mpc"; empty for other outputs.
std::string CompanionOf(const std::string& path) {
  // "/p/x.mpc" has 8 characters: the first 4, "/p/x", are kept and give "/p/x.cache".
  return EndsWithMpc(path) ? path.substr(0, path.size() - 4) + ".cache" : std::string();
}

void Journal(const std::string& temp) {
  std::lock_guard<std::mutex> guard(g_journalLock);
  // Without a journal the output is still made, it is just not listed.
  if (g_journal < 0) return;
  // Names may hold a line feed; a 0 byte ends each entry.
  std::string entry = temp;
  entry += '\0';
  // The entry and its end byte go out in one write. A failure is ignored, so it does not stop the
  // conversion.
  ssize_t ignored = write(g_journal, entry.data(), entry.size());
  (void)ignored;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// Moves from to to unless to exists; EEXIST when it does.
bool MoveNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two errors lead to the fallback. Others, EEXIST among them, go back to the caller
  // with errno untouched.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link cannot replace either.
  if (link(from.c_str(), to.c_str()) == 0) {
    // After the link both names lead to the same file, so dropping the old one completes the move.
    unlink(from.c_str());
    return true;
  }
  // An EEXIST from link leaves here as well, so callers see the same error for a taken name
  // whichever way was used.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
  // Neither (some FUSE media): a checked rename, which leaves a moment for another program.
  if (Exists(to)) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

// A leftover of ours: a plain file of this user with our prefix.
void RemoveIfLeftover(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The prefix must follow the last "/" directly: "/d/.qpx-out-Ab12Cd.png" passes, "/d/photo.png"
  // does not. A damaged journal entry therefore cannot remove an ordinary file.
  if (slash == std::string::npos || path.compare(slash + 1, std::strlen(kTempPrefix), kTempPrefix) != 0) return;
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link is not a regular file here and stays.
  if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid()) unlink(path.c_str());
}

}  // namespace

bool BeginOutput(const ImgParam& param, const SStringW& sourcePath, bool createFolder, PendingOutput& output,
                 std::wstring* failure) {
  // Reset first, so after a failure temp is empty and DropOutput does nothing.
  output = PendingOutput {};
  const SStringW wanted = ComposeOutputPath(param, sourcePath);
  const SStringW folder = wanted.Left(wanted.ReverseFind(L'/'));
  if (createFolder) {
    struct stat info {};
    if (!folder.IsEmpty() && stat(Narrow(folder.ToStdString()).c_str(), &info) != 0) CreateFolderTree(folder);
  }
  const SStringW ext = PathGetExtension(wanted);
  const std::string suffix = ext.IsEmpty() ? std::string() : "." + Narrow(ext.ToStdString());
  // The temporary file lies in the target's own folder because a rename cannot cross file systems.
  // The extension is kept, so CompanionOf also works on the temporary name.
  std::string temp = Narrow(folder.ToStdString()) + "/" + kTempPrefix + "XXXXXX" + suffix;
  int error = 0;
  int fd = -1;
  if (temp.size() >= PATH_MAX) {
    error = ENAMETOOLONG;
  } else {
    // Listed before it exists, so a kill at any point leaves nothing unlisted.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    // mkstemps replaces the six X in the buffer and needs the length of what follows them: 4 for
    // ".png".
    fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    // Saved at once, before later calls can change errno. It is used only when fd is negative.
    error = errno;
    if (fd >= 0) {
      temp.assign(name.data());
      Journal(temp);
      // Only the name is needed from here on. The empty file stays and keeps the name taken.
      close(fd);
    }
  }
  if (failure) failure->clear();
  if (fd < 0) {
    if (failure) {
      SStringW text;
      text.Format(L"Err:无法创建输出文件 (%s)\r\n%s", Utf8ToWideStr(std::strerror(error)).c_str(), wanted.c_str());
      *failure = text.ToStdString();
    }
    return false;
  }
  output.wanted = wanted.ToStdString();
  output.temp = Utf8ToWideStr(temp);
  return true;
}

std::wstring PlaceOutput(const PendingOutput& output) {
  const SStringW wanted(output.wanted.c_str());
  const SStringW dir = PathGetDir(wanted), base = PathGetBaseName(wanted), ext = PathGetExtension(wanted);
  const std::string temp = Narrow(output.temp);
  const std::string tempCompanion = CompanionOf(temp);
  // Tested once, before any move. Outputs other than ".mpc", and those without a cache file, take
  // the single move below.
  const bool withCompanion = !tempCompanion.empty() && Exists(tempCompanion);
  for (int counter = 0; counter < INT_MAX; ++counter) {
    SStringW candidate = dir + base;
    if (counter > 0) candidate.AppendFormat(L"(%d)", counter);
    if (!ext.IsEmpty()) candidate += L"." + ext;
    const std::string target = Narrow(candidate.ToStdString());
    if (withCompanion) {
      // Both names must be free: the companion goes first and comes back when the picture
      // cannot follow.
      if (!MoveNoReplace(tempCompanion, CompanionOf(target))) {
        // The companion's name is taken, so this number is given up for both files and the next
        // one is tried.
        if (errno == EEXIST) continue;
        return {};
      }
      if (MoveNoReplace(temp, target)) return candidate.ToStdString();
      // Saved because the rename that brings the companion back can overwrite errno.
      const int error = errno;
      // The companion has to be back under its temporary name, since the next round moves it from
      // there and DropOutput looks for it there.
      rename(CompanionOf(target).c_str(), tempCompanion.c_str());
      if (error == EEXIST) continue;
      errno = error;
      return {};
    }
    if (MoveNoReplace(temp, target)) return candidate.ToStdString();
    // For any other error a further number would not help. The temporary file is left in place, so
    // the caller can still drop it.
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

void DropOutput(const PendingOutput& output) {
  // An output that was never begun has no temporary name, so there is nothing to remove.
  if (output.temp.empty()) return;
  const std::string temp = Narrow(output.temp);
  unlink(temp.c_str());
  const std::string companion = CompanionOf(temp);
  // The companion may never have been written, in which case unlink fails without effect.
  if (!companion.empty()) unlink(companion.c_str());
}

void SetOutputJournalFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> guard(g_journalLock);
  // Closing also gives up the file lock, so the old journal now counts as one whose process has
  // ended.
  if (g_journal >= 0) close(g_journal);
  g_journal = -1;
  if (folder.empty()) return;
  const std::string path = Narrow(folder) + "/" + kJournalPrefix + std::to_string(getpid()) + ".list";
  // O_APPEND puts each entry after the last one. O_CLOEXEC keeps a started program from inheriting
  // the descriptor and holding the lock after this process is gone.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  // Does not wait: if the lock cannot be had, g_journal stays -1 and nothing is journalled.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  g_journal = fd;
}

void RemoveLeftoverOutputs(const std::wstring& folder) {
  const std::string base = Narrow(folder);
  DIR* dir = opendir(base.c_str());
  if (!dir) return;
  // The names are gathered first, so no journal is deleted while the folder is still being read.
  std::vector<std::string> journals;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(kJournalPrefix, 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".list") == 0)
      journals.push_back(base + "/" + name);
  }
  closedir(dir);
  for (const std::string& journal : journals) {
    // A new open has its own lock state, so the flock below is refused even for the journal this
    // same process holds.
    const int fd = open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat info {};
    // A journal still locked belongs to a running process; ours is one of them.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid() || flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      continue;
    }
    std::string entries;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) entries.append(buffer, static_cast<size_t>(n));
    // Only entries closed by a 0 byte count: "a", 0, "b", 0, "c" yields a and b, and the
    // unfinished c is passed over.
    for (size_t start = 0, end; (end = entries.find('\0', start)) != std::string::npos; start = end + 1) {
      const std::string temp = entries.substr(start, end - start);
      RemoveIfLeftover(temp);
      const std::string companion = CompanionOf(temp);
      // The companion shares the temporary name's stem, so it passes the same prefix test.
      if (!companion.empty()) RemoveIfLeftover(companion);
    }
    // Removed while the lock is still held, so another process cannot lock this journal under its
    // name in between.
    unlink(journal.c_str());
    close(fd);
  }
}
