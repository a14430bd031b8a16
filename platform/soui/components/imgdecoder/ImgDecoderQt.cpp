// The image decoder over Qt's image readers (PNG, JPEG, GIF with its frames, ICO, BMP, ...).
#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <memory>
#include <vector>

#include "soui/SComponents.h"

namespace SOUI {
namespace {

// One decoded picture with its delay. The pointer from GetPixels refers to the QImage held here,
// so it is valid only while the frame exists.
class QtImgFrame : public IImgFrame {
 public:
  QtImgFrame(QImage image, int delay) : m_image(std::move(image)), m_delay(delay) {}
  BOOL GetSize(UINT* width, UINT* height) override {
    if (width) *width = static_cast<UINT>(m_image.width());
    if (height) *height = static_cast<UINT>(m_image.height());
    return TRUE;
  }
  const void* GetPixels() override { return m_image.constBits(); }
  int GetDelay() override { return m_delay; }

 private:
  QImage m_image;
  int m_delay;
};

// Both loaders wrap their source in a QImageReader and pass it to Read. The result is the number
// of frames, with 0 meaning that nothing could be decoded.
class QtImgX : public TObjRefImpl<IImgX> {
 public:
  int LoadFromMemory(const void* data, size_t size) override {
    // The bytes are copied, and the array and buffer are declared before the reader so that they
    // outlive it.
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return Read(reader);
  }
  int LoadFromFile(const wchar_t* path) override {
    QImageReader reader(QString::fromWCharArray(path));
    return Read(reader);
  }
  UINT GetFrameCount() override { return static_cast<UINT>(m_frames.size()); }
  // The frame stays owned by m_frames; the next load destroys it.
  IImgFrame* GetFrame(UINT index) override { return index < m_frames.size() ? m_frames[index].get() : nullptr; }

 private:
  int Read(QImageReader& reader) {
    m_frames.clear();
    reader.setAutoTransform(true);
    // Every frame of an animation; a still image has one.
    while (true) {
      QImage image = reader.read();
      if (image.isNull()) break;
      // Frames are stored as premultiplied 32-bit pixels whatever the source format, so GetPixels
      // has one layout.
      m_frames.push_back(std::make_unique<QtImgFrame>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                                      reader.nextImageDelay()));
      // Formats without animation stop after the first image, so an ICO holding several sizes
      // yields one frame.
      if (!reader.supportsAnimation() || !reader.canRead()) break;
    }
    return static_cast<int>(m_frames.size());
  }

  std::vector<std::unique_ptr<QtImgFrame>> m_frames;
};

class QtImgDecoderFactory : public TObjRefImpl<IImgDecoderFactory> {
 public:
  BOOL CreateImgX(IImgX** image) override {
    *image = new QtImgX;
    return TRUE;
  }
  const wchar_t* GetDescription() const override { return L"qt"; }
};

}  // namespace

IImgDecoderFactory* CreateQtImgDecoderFactory() { return new QtImgDecoderFactory; }

}  // namespace SOUI
