#pragma once
// The engine object: one image at a time, decoded into an ImageMagick image, transformed and
// encoded. Every exception stays inside the slot that caused it and becomes its failure.

#include "HeifDecoder.h"
#include "ImageDecoder.h"
#include "OutputFormats.h"
#include "PlaneWriters.h"

#include <tkm/ImgConvertApi.h>

#include <Magick++.h>

#include <map>
#include <string>

namespace tkm {

class CImgConvert final : public IImgConvert {
 public:
  CImgConvert();
  ~CImgConvert();

  const char* GetEngineVersion() override;
  bool IsImageLoaded() override { return m_loaded; }
  void SetProgressMonitor(int32_t stage, IMonitorProgress* monitor) override;
  void RemoveProgressMonitors() override { m_monitors.clear(); }
  bool PrepareLoadedImage() override;
  const char* GetOutputFormat() override { return m_output ? m_output->name : ""; }
  bool SetOutputFormat(const char* format) override;
  int32_t GetQuality() override { return m_quality; }
  double GetDensity() override { return m_density; }
  void UnloadImage() override;
  bool LoadImage(const char* path) override;
  void ProbeImage(ImgInfo* info, const char* path, int32_t frame, int32_t flags) override;
  bool SaveImage(const char* path) override;
  bool SetQuality(int32_t quality, const char* format, int32_t option) override;
  bool ResizeImage(uint32_t width, uint32_t height) override;
  bool SetDensity(double dpi, int32_t unit) override;
  const ImgInfo* GetImageInfo() override;
  const char* GetLastErrorText() override { return m_error.c_str(); }

  // Called by ImageMagick's progress hook; false asks ImageMagick to stop.
  bool OnMagickProgress(const char* tag, long long offset, unsigned long long extent);

 private:
  enum class Operation { None, Load, Resize, Save };

  // Where a decode reports its progress and asks for a cancel: this object.
  DecodeHooks Hooks();
  void AttachProgress(Magick::Image& image);
  void ApplyOutputSettings(Magick::Image& image);
  // m_image through the output format's writer.
  bool WriteImage(const std::string& path);
  bool WriteWithMagick(const std::string& path);
  bool MakeGifPalette();
  // Turns pending decoder planes into m_image; false (with m_error) when that fails.
  bool EnsurePixels();
  bool WriteFromPlanes(PlaneWriter writer, const std::string& path);
  void FillInfo(ImgInfo& info, const std::string& path, const Magick::Image& image, const std::string& format,
                uint64_t fileSize);

  bool Fail(const char* operation, const std::string& path, const std::string& text);
  // In a catch handler: the exception being handled as the slot's failure, so none crosses the
  // C interface.
  bool FailOnException(const char* operation, const char* path) noexcept;
  bool AnyCancelled();
  void Report(const char* tag, long long done, unsigned long long total);

  std::map<int32_t, IMonitorProgress*> m_monitors;
  Operation m_operation { Operation::None };
  int m_ditherPass { 0 };
  long long m_lastDitherOffset { -1 };

  Magick::Image m_image;
  // A HEIC picture still in the decoder's planes (m_image is empty meanwhile); it goes to JPEG
  // as it is, or becomes m_image when an operation needs pixels.
  std::unique_ptr<HeifPicture> m_planes;
  bool m_loaded { false };
  std::string m_sourceFormat;
  uint64_t m_sourceSize { 0 };
  std::string m_sourcePath;

  const OutputFormat* m_output { nullptr };
  int32_t m_quality { 0 };  // 0 until SetQuality
  double m_density { 0 };

  ImgInfo m_info {};
  std::string m_error;
};

}  // namespace tkm
