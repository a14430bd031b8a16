/*
 * Encodes an image either into memory or straight into its target file, trying a memory blob first
 * unless the caller asks for FileOnly. Without a usable blob, both entry points open a folder,
 * reserve a TempFile name in it, let the coder write there and check that something arrived.
 * EncodeWithCoder then reads the bytes back and lets the file go, while WriteWithCoder renames it
 * onto the target and calls Keep.
 */
#include "CoderWriter.h"

#include "FileIo.h"
#include "TextUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tkm {
namespace {

constexpr const char* kEmptyText = "Err:编码结果为空";

bool UsableBlob(const Magick::Blob& blob) { return blob.data() != nullptr && blob.length() > 0; }

// Removes the temporary file on every way out, exceptions of the coder included.
class TempFile {
 public:
  TempFile(const FolderHandle& folder, std::string name) : m_folder(folder), m_name(std::move(name)) {}
  ~TempFile() {
    if (!m_kept) unlinkat(m_folder.Fd(), m_name.c_str(), 0);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Name() const { return m_name; }
  void Keep() { m_kept = true; }

 private:
  // Held by reference, so the folder must outlive this object; the callers declare the folder
  // first and it is destroyed last.
  const FolderHandle& m_folder;
  std::string m_name;
  bool m_kept { false };
};

// The coder writes the temporary file by a name made only of safe characters.
void WriteTemp(Magick::Image& image, const FolderHandle& folder, const TempFile& temp) {
  // The explicit coder prefix decides the format, as the ".tmp" ending says nothing about it.
  image.write(image.magick() + ":" + folder.SafePath(temp.Name()));
}

bool NonEmptyFile(const FolderHandle& folder, const std::string& name) {
  struct stat st {};
  // A symbolic link is not followed and so fails the regular-file test.
  return fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool FolderOpened(const FolderHandle& folder, std::string& error) {
  if (folder.IsOpen()) return true;
  // Reads errno as the folder's constructor left it, so call this directly after opening.
  error = ErrText(std::string("无法打开输出文件夹: ") + strerror(errno));
  return false;
}

}  // namespace

bool EncodeWithCoder(Magick::Image& image, const std::string& scratchFolder, std::string& bytes, std::string& error,
                     CoderOutput output) {
  if (output == CoderOutput::BlobFirst) {
    Magick::Blob blob;
    image.write(&blob);
    if (UsableBlob(blob)) {
      bytes.assign(static_cast<const char*>(blob.data()), blob.length());
      return true;
    }
  }
  FolderHandle folder(scratchFolder);
  if (!FolderOpened(folder, error)) return false;
  TempFile temp(folder, UniqueTempName(".qpx-coder-", ".tmp"));
  WriteTemp(image, folder, temp);
  std::string readError;
  // The size test runs first, so an absent or empty file is never read. All three failures give
  // the same text.
  if (!NonEmptyFile(folder, temp.Name()) || !ReadWholeFile(folder.SafePath(temp.Name()), bytes, readError) ||
      bytes.empty()) {
    error = kEmptyText;
    return false;
  }
  return true;
}

bool WriteWithCoder(Magick::Image& image, const std::string& path, const CancelledFn& cancelled, std::string& error,
                    CoderOutput output) {
  // An empty std::function throws when called, hence the test before the call.
  const auto stopped = [&] { return cancelled && cancelled(); };
  if (output == CoderOutput::BlobFirst) {
    Magick::Blob blob;
    image.write(&blob);
    if (stopped()) return false;
    if (UsableBlob(blob)) {
      std::string writeError;
      if (WriteFileReplacing(path, std::string(static_cast<const char*>(blob.data()), blob.length()), writeError))
        return true;
      error = ErrText(writeError);
      return false;
    }
  }
  FolderHandle folder(FolderOf(path));
  if (!FolderOpened(folder, error)) return false;
  TempFile temp(folder, UniqueTempName(".qpx-save-", ".tmp"));
  WriteTemp(image, folder, temp);
  if (stopped()) return false;
  if (!NonEmptyFile(folder, temp.Name())) {
    error = kEmptyText;
    return false;
  }
  // Both names are relative to one folder descriptor, so the rename stays in one directory and
  // replaces the target in a single step.
  if (renameat(folder.Fd(), temp.Name().c_str(), folder.Fd(), NameOf(path).c_str()) != 0) {
    error = ErrText(std::string("写入输出文件失败: ") + strerror(errno));
    return false;
  }
  // The temporary name is gone after the rename; Keep stops the destructor from unlinking it
  // again.
  temp.Keep();
  return true;
}

}  // namespace tkm
