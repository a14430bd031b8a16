#pragma once
// One source image of the task list. While it exists it keeps its source open for reading,
// within the open-file plan (SourceFile.h): past it, or for anything but a regular file, the
// item has no descriptor. Linux cannot keep other programs from writing, renaming or deleting
// an open file; the descriptor keeps the data that was analysed readable through it, no more.

#include "soui/SString.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CIImage {
 public:
  // Item states.
  static constexpr int32_t kIdle = 0;  // not converted yet, or the last conversion cancelled
  static constexpr int32_t kQueued = 1;  // queued or converting
  static constexpr int32_t kCancelling = 2;
  static constexpr int32_t kFailed = 3;
  static constexpr int32_t kConverted = 4;

  CIImage() = default;
  // Opens the file for reading; a file that cannot be opened leaves no descriptor, silently.
  explicit CIImage(const SOUI::SStringW& path);
  // Copies take every field but errorText; the progress value goes into the copy's own cell
  // and the copy opens its own descriptor.
  CIImage(const CIImage& other);
  CIImage& operator=(const CIImage& other);
  // Stores -1 into the progress cell: a task that still holds the cell sees the item is gone.
  // That -1 is not a percentage; readers of the cell skip it.
  ~CIImage();

  void CloseSource();
  bool HasSource() const { return m_source >= 0; }

  SOUI::SStringW path;
  SOUI::SStringW name;  // file name with its extension
  SOUI::SStringW sizeText;
  int64_t width = 0;
  int64_t height = 0;
  SOUI::SStringW dimensionText;
  SOUI::SStringW errorText;  // the engine's text of the last failed conversion
  std::shared_ptr<std::atomic<int32_t>> progress = std::make_shared<std::atomic<int32_t>>(0);
  std::atomic<int32_t> state{kIdle};

 private:
  void OpenSource();

  int m_source = -1;  // read-only descriptor on path
};
