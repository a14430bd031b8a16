#include "CImgConvert.h"

#include "DocumentWriters.h"
#include "EmfDecoder.h"
#include "EngineContext.h"
#include "ExifUtil.h"
#include "FileIo.h"
#include "HeifDecoder.h"
#include "JpegPlaneWriter.h"
#include "LivpReader.h"
#include "ProgressScale.h"
#include "RawDecoder.h"
#include "TextUtil.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tkm {
namespace {

constexpr const char* kLoadTag = "Load/Image";
constexpr const char* kSaveTag = "Save/Image";
constexpr int32_t kLoadStage = 0;
constexpr int32_t kSaveStage = 1;
constexpr int32_t kResizeStage = 2;
constexpr int32_t kFirstDitherStage = 3;
constexpr int32_t kLaterDitherStage = 4;

constexpr const char* kCancelledText = "Err:操作已取消";

MagickCore::MagickBooleanType ProgressThunk(const char* tag, const MagickCore::MagickOffsetType offset,
                                            const MagickCore::MagickSizeType extent, void* client) {
  auto* engine = static_cast<CImgConvert*>(client);
  return engine->OnMagickProgress(tag, offset, extent) ? MagickCore::MagickTrue : MagickCore::MagickFalse;
}

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Coder for a file ImageMagick cannot recognise by content (TGA, PCD, ...): its extension.
std::string CoderForExtension(const std::string& ext) {
  if (ext == "jpg" || ext == "jfif") return "JPEG";
  if (ext == "tif") return "TIFF";
  if (ext == "hif") return "HEIC";
  return ToUpperAscii(ext);
}

std::string MagickText(const std::exception& e) {
  return std::string("Err:") + e.what();
}

int OrientationOf(const Magick::Image& image) {
  const int fromImage = static_cast<int>(image.orientation());
  if (fromImage >= 1 && fromImage <= 8) return fromImage;
  try {
    const Magick::Blob exif = image.profile("EXIF");
    if (exif.length() > 0)
      return ReadExifOrientation(std::string(static_cast<const char*>(exif.data()), exif.length()));
  } catch (const Magick::Exception&) {
    // no Exif block: orientation unknown, treated as normal
  }
  return 0;
}

bool SwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

bool FitsPixelLimits(uint64_t width, uint64_t height) {
  using namespace MagickCore;
  return width <= GetMagickResourceLimit(WidthResource) && height <= GetMagickResourceLimit(HeightResource) &&
         width * height <= GetMagickResourceLimit(AreaResource);
}

std::string NormalExif(const std::string& exif) {
  std::string patched = exif;
  SetExifOrientationNormal(patched);  // the pixels are upright now
  return patched;
}

// What a HEIC container says about its picture, on the image made from it.
void ApplyHeifMetadata(Magick::Image& image, const HeifMetadata& meta) {
  if (!meta.icc.empty()) image.profile("ICC", Magick::Blob(meta.icc.data(), meta.icc.size()));
  if (!meta.exif.empty()) {
    const std::string exif = ExifWithHeader(NormalExif(meta.exif));
    image.profile("EXIF", Magick::Blob(exif.data(), exif.size()));
  }
  if (!meta.xmp.empty()) image.profile("XMP", Magick::Blob(meta.xmp.data(), meta.xmp.size()));
  // The JPEG writer re-uses a JPEG source's sampling; a HEIC source gets the same treatment.
  if (!meta.chromaSampling.empty()) image.attribute("jpeg:sampling-factor", meta.chromaSampling);
  image.orientation(Magick::TopLeftOrientation);
}

void SetExifNormal(Magick::Image& image) {
  Magick::Blob blob = image.profile("EXIF");
  if (blob.length() == 0) return;
  std::string exif(static_cast<const char*>(blob.data()), blob.length());
  if (ReadExifOrientation(exif) <= 1) return;
  if (!SetExifOrientationNormal(exif)) return;
  image.profile("EXIF", Magick::Blob(exif.data(), exif.size()));
}

}  // namespace

struct CImgConvert::Decoded {
  Magick::Image image;
  std::unique_ptr<HeifPicture> heif;  // a HEIC decode, planes or image
  std::string format;
  bool upright { false };  // the decoder already applied the source's orientation
  bool sizeOnly { false }; // probe answered from the container; `width`/`height` hold the size
  uint32_t width { 0 };
  uint32_t height { 0 };
  bool alpha { false };
  uint64_t fileSize { 0 };
};

CImgConvert::CImgConvert() {
  EnsureEngineInitialised();
}

CImgConvert::~CImgConvert() {
  // Our images carry a pointer to this object in their progress hook; they die with it.
  m_monitors.clear();
}

const char* CImgConvert::GetEngineVersion() {
  return "TkmImageConvert2022 1.0 (ImageMagick 6, libheif)";
}

void CImgConvert::SetProgressMonitor(int32_t stage, IMonitorProgress* monitor) {
  if (monitor) m_monitors[stage] = monitor;
  else m_monitors.erase(stage);
}

bool CImgConvert::AnyCancelled() {
  for (const auto& [stage, monitor] : m_monitors) {
    if (monitor->IsCancelled()) return true;
  }
  return false;
}

void CImgConvert::Report(const char* tag, long long done, unsigned long long total) {
  int32_t stage = -1;
  switch (m_operation) {
    case Operation::Load: stage = kLoadStage; break;
    case Operation::Resize: stage = kResizeStage; break;
    case Operation::Save:
      stage = kSaveStage;
      if (StartsWith(tag, "Dither")) {
        // Each quantisation pass restarts its row count; the first pass has a stage of its own.
        if (m_ditherPass == 0 || done <= m_lastDitherOffset) ++m_ditherPass;
        m_lastDitherOffset = done;
        stage = m_ditherPass == 1 ? kFirstDitherStage : kLaterDitherStage;
      }
      break;
    case Operation::None: return;
  }
  const auto it = m_monitors.find(stage);
  if (it == m_monitors.end()) return;
  const ScaledProgress scaled = ScaleProgress(done, total);
  it->second->OnProgress(tag, scaled.done, scaled.total);
}

bool CImgConvert::OnMagickProgress(const char* tag, long long offset, unsigned long long extent) {
  Report(tag ? tag : "", offset, extent);
  return !AnyCancelled();
}

void CImgConvert::AttachProgress(Magick::Image& image) {
  image.modifyImage();
  MagickCore::SetImageProgressMonitor(image.image(), ProgressThunk, this);
}

bool CImgConvert::Fail(const char* operation, const std::string& path, const std::string& text) {
  m_error = SanitizeUtf8(text.empty() ? std::string("Err:未知错误") : text);
  AppendErrorLog(operation, path, m_error);
  return false;
}

void CImgConvert::UnloadImage() {
  m_planes.reset();
  m_image = Magick::Image();
  m_loaded = false;
  m_info = ImgInfo {};
}

// ---- decoding ----

bool CImgConvert::Decode(const std::string& path, bool pingOnly, Decoded& result) {
  const std::string ext = LowerExtension(path);
  if (ext == "mpc") return ReadMpc(path, result);
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) {
    m_error = "Err:" + error;
    return false;
  }
  result.fileSize = bytes.size();
  if (bytes.empty()) {
    m_error = "Err:文件为空";
    return false;
  }
  return DecodeBytes(bytes, ext, pingOnly, result, 0);
}

bool CImgConvert::DecodeBytes(std::string& bytes, const std::string& ext, bool pingOnly, Decoded& result,
                              int depth) {
  std::string error;
  if (LooksLikeHeif(bytes)) {
    result.format = "HEIC";
    result.upright = true;
    if (pingOnly) {
      HeifProbe probe;
      if (!ProbeHeif(bytes, probe, error)) {
        m_error = "Err:" + error;
        return false;
      }
      result.sizeOnly = true;
      result.width = probe.width;
      result.height = probe.height;
      result.alpha = probe.alpha;
      return true;
    }
    const auto progress = [this](int done, int total) { Report(kLoadTag, done, static_cast<unsigned>(total)); };
    auto picture = std::make_unique<HeifPicture>();
    if (!DecodeHeif(bytes, *picture, true, progress, error)) {
      m_error = "Err:" + error;
      return false;
    }
    result.heif = std::move(picture);
    return true;
  }
  if (bytes.size() >= 4 && bytes.compare(0, 4, "BPG\xFB") == 0) {
    m_error = "Err:此系统没有 BPG 解码器，无法读取 BPG 文件";
    return false;
  }
  if (LooksLikeZip(bytes) && depth == 0) {
    std::string photo;
    std::string photoExt;
    if (!ExtractLivpPhoto(bytes, photo, photoExt, error)) {
      m_error = "Err:" + error;
      return false;
    }
    const uint64_t outerSize = result.fileSize;
    const bool ok = DecodeBytes(photo, photoExt, pingOnly, result, depth + 1);
    result.fileSize = outerSize;
    return ok;
  }
  if (IsCameraRawExtension(ext)) {
    // Raw probes decode fully: the size libraw reports before processing can differ from the
    // developed image's, and probe and load must agree.
    result.format = ToUpperAscii(ext);
    result.upright = true;
    if (!DecodeCameraRaw(bytes, result.image, error)) {
      m_error = "Err:" + error;
      return false;
    }
    return true;
  }
  if (LooksLikeEmf(bytes)) {
    std::string svg;
    if (!EmfToSvg(bytes, svg, error)) {
      m_error = "Err:" + error;
      return false;
    }
    result.format = "EMF";
    return DecodeWithMagick(svg, "svg", false, result);
  }
  return DecodeWithMagick(bytes, ext, pingOnly, result);
}

bool CImgConvert::DecodeWithMagick(const std::string& bytes, const std::string& ext, bool pingOnly,
                                   Decoded& result) {
  std::string detected;
  {
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    const MagickCore::MagicInfo* magic = MagickCore::GetMagicInfo(
        reinterpret_cast<const unsigned char*>(bytes.data()), std::min<size_t>(bytes.size(), 8192), exception);
    const char* name = magic ? MagickCore::GetMagicName(magic) : nullptr;
    if (name) detected = name;
    MagickCore::DestroyExceptionInfo(exception);
  }
  const std::string byExtension = CoderForExtension(ext);
  // The distribution's MAT module aborts the process as soon as it is loaded.
  if (detected == "MAT" || byExtension == "MAT") {
    m_error = "Err:此系统的 MAT 解码器不可用，无法读取 MAT 文件";
    return false;
  }
  // Tries in order: what the content says, then what the name says (formats without a magic
  // number can look like others: an AAI header reads as DIB), each first-frame-only and then
  // whole (the PSD reader rejects a one-frame request).
  struct Attempt { std::string coder; bool firstFrameOnly; };
  std::vector<Attempt> attempts;
  if (!detected.empty()) attempts.push_back({"", true});
  if (!byExtension.empty() && byExtension != detected) attempts.push_back({byExtension, true});
  if (!detected.empty()) attempts.push_back({"", false});
  if (attempts.empty()) {
    m_error = "Err:无法识别的图像格式";
    return false;
  }
  const Magick::Blob blob(bytes.data(), bytes.size());
  std::string firstError;
  for (const Attempt& attempt : attempts) {
    try {
      Magick::Image image;
      image.quiet(true);  // warnings are not failures
      if (attempt.firstFrameOnly) {
        image.subImage(0);
        image.subRange(1);
      }
      if (!attempt.coder.empty()) image.magick(attempt.coder);
      MagickCore::SetImageInfoProgressMonitor(image.imageInfo(), ProgressThunk, this);
      if (pingOnly) image.ping(blob);
      else image.read(blob);
      if (image.columns() == 0 || image.rows() == 0) throw std::runtime_error("无法读取图像");
      if (result.format.empty()) result.format = image.magick();
      result.image = image;
      return true;
    } catch (const std::exception& e) {
      if (firstError.empty()) firstError = MagickText(e);
      if (AnyCancelled()) break;
    }
  }
  m_error = firstError;
  return false;
}

bool CImgConvert::ReadMpc(const std::string& path, Decoded& result) {
  // ImageMagick finds the pixel cache by the header's name, so it reads by name; symbolic links
  // with safe names in a private folder keep the program's name literal.
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) {
    m_error = std::string("Err:无法打开文件: ") + strerror(errno);
    return false;
  }
  const std::string header = resolved;
  const std::string name = NameOf(header);
  const size_t dot = name.find_last_of('.');
  const std::string cache = FolderOf(header) + "/" + (dot == std::string::npos ? name : name.substr(0, dot)) + ".cache";
  const std::string workDir = CurrentFolders().workDir.empty() ? "/tmp" : CurrentFolders().workDir;
  std::string folderTemplate = workDir + "/magick-mpc-XXXXXX";
  if (!mkdtemp(folderTemplate.data())) {
    m_error = std::string("Err:无法创建临时文件夹: ") + strerror(errno);
    return false;
  }
  bool ok = false;
  {
    FolderHandle folder(folderTemplate);
    if (folder.IsOpen() && symlinkat(header.c_str(), folder.Fd(), "image.mpc") == 0 &&
        symlinkat(cache.c_str(), folder.Fd(), "image.cache") == 0) {
      try {
        Magick::Image image;
        image.quiet(true);
        image.read("MPC:" + folder.SafePath("image.mpc"));
        result.fileSize = static_cast<uint64_t>(std::max<int64_t>(0, FileSize(header)));
        result.format = "MPC";
        // Detach from the cache file before the links go away.
        image.modifyImage();
        result.image = image;
        result.image.modifyImage();
        ok = result.image.columns() > 0;
        if (!ok) m_error = "Err:无法读取图像";
      } catch (const std::exception& e) {
        m_error = MagickText(e);
      }
    } else {
      m_error = std::string("Err:无法读取 MPC 文件: ") + strerror(errno);
    }
    if (folder.IsOpen()) {
      unlinkat(folder.Fd(), "image.mpc", 0);
      unlinkat(folder.Fd(), "image.cache", 0);
    }
  }
  rmdir(folderTemplate.c_str());
  return ok;
}

bool CImgConvert::EnsurePixels() {
  if (!m_planes) return true;
  std::string error;
  Magick::Image image;
  if (!m_planes->TakeImage(image, error)) {
    m_error = "Err:" + error;
    return false;
  }
  ApplyHeifMetadata(image, m_planes->meta);
  m_planes.reset();
  m_image = image;
  m_image.quiet(true);
  AttachProgress(m_image);
  if (m_density > 0) {
    m_image.resolutionUnits(Magick::PixelsPerInchResolution);
    m_image.density(Magick::Geometry(static_cast<size_t>(m_density + 0.5), static_cast<size_t>(m_density + 0.5)));
  }
  return true;
}

void CImgConvert::MakeUpright(Magick::Image& image) {
  const int orientation = OrientationOf(image);
  if (orientation > 1) {
    image.orientation(static_cast<Magick::OrientationType>(orientation));
    image.autoOrient();
  }
  image.orientation(Magick::TopLeftOrientation);
  SetExifNormal(image);
}

void CImgConvert::FillInfo(ImgInfo& info, const std::string& path, const Magick::Image& image,
                           const std::string& format, uint64_t fileSize) {
  info = ImgInfo {};
  CopyUtf8(info.path, sizeof info.path, path);
  CopyUtf8(info.format, sizeof info.format, format);
  info.fileSize = static_cast<uint32_t>(std::min<uint64_t>(fileSize, UINT32_MAX));
  info.width = static_cast<uint32_t>(image.columns());
  info.height = static_cast<uint32_t>(image.rows());
  info.depth = static_cast<uint32_t>(image.depth());
  info.hasAlpha = image.matte() ? 1 : 0;
  const bool gray = image.colorSpace() == Magick::GRAYColorspace;
  info.channels = (gray ? 1 : 3) + info.hasAlpha;
  info.orientation = 1;
  info.frames = 1;
  double xRes = image.xResolution();
  double yRes = image.yResolution();
  if (image.resolutionUnits() == Magick::PixelsPerCentimeterResolution) {
    xRes *= 2.54;
    yRes *= 2.54;
  }
  info.densityX = static_cast<float>(xRes);
  info.densityY = static_cast<float>(yRes);
}

bool CImgConvert::LoadImage(const char* path) {
  const std::string file = path ? path : "";
  UnloadImage();
  m_operation = Operation::Load;
  Decoded decoded;
  bool ok = false;
  try {
    ok = !file.empty() && Decode(file, false, decoded);
  } catch (const std::exception& e) {  // out of memory for a huge file, above all
    m_error = MagickText(e);
  }
  m_operation = Operation::None;
  if (AnyCancelled()) return Fail("LoadImage", file, kCancelledText);
  if (!ok) return Fail("LoadImage", file, file.empty() ? "Err:路径为空" : m_error);
  try {
    if (decoded.heif && decoded.heif->HasPlanes()) {
      m_planes = std::move(decoded.heif);
      m_loaded = true;
      m_sourceFormat = decoded.format;
      m_sourceSize = decoded.fileSize;
      m_sourcePath = file;
      FillInfo(m_info, file, Magick::Image(), m_sourceFormat, m_sourceSize);
      m_info.width = m_planes->Width();
      m_info.height = m_planes->Height();
      m_info.depth = 8;
      m_info.channels = 3;
      Report(kLoadTag, 1, 1);
      return true;
    }
    if (decoded.heif) {
      std::string error;
      if (!decoded.heif->TakeImage(decoded.image, error)) return Fail("LoadImage", file, "Err:" + error);
      ApplyHeifMetadata(decoded.image, decoded.heif->meta);
      decoded.heif.reset();
    }
    m_image = decoded.image;
    m_image.quiet(true);
    // The first-frame request was for the reader; writers (PSD) read it as "write one scene".
    m_image.subImage(0);
    m_image.subRange(0);
    AttachProgress(m_image);
    if (!decoded.upright) MakeUpright(m_image);
    m_loaded = true;
    m_sourceFormat = decoded.format;
    m_sourceSize = decoded.fileSize;
    m_sourcePath = file;
    FillInfo(m_info, file, m_image, m_sourceFormat, m_sourceSize);
    Report(kLoadTag, 1, 1);
  } catch (const std::exception& e) {
    UnloadImage();
    return Fail("LoadImage", file, MagickText(e));
  }
  return true;
}

void CImgConvert::ProbeImage(ImgInfo* info, const char* path, int32_t, int32_t) {
  if (!info) return;
  const std::string file = path ? path : "";
  *info = ImgInfo {};
  info->failed = 1;
  CopyUtf8(info->path, sizeof info->path, file);
  if (file.empty()) {
    Fail("ProbeImage", file, "Err:路径为空");
    return;
  }
  m_operation = Operation::Load;
  Decoded decoded;
  bool ok = false;
  try {
    ok = Decode(file, true, decoded);
  } catch (const std::exception& e) {
    m_error = MagickText(e);
  }
  m_operation = Operation::None;
  if (!ok) {
    Fail("ProbeImage", file, m_error);
    return;
  }
  try {
    if (decoded.sizeOnly) {
      info->width = decoded.width;
      info->height = decoded.height;
      info->hasAlpha = decoded.alpha ? 1 : 0;
      info->channels = 3 + info->hasAlpha;
      info->depth = 8;
      info->orientation = 1;
      info->frames = 1;
      CopyUtf8(info->format, sizeof info->format, decoded.format);
      info->fileSize = static_cast<uint32_t>(std::min<uint64_t>(decoded.fileSize, UINT32_MAX));
    } else {
      FillInfo(*info, file, decoded.image, decoded.format, decoded.fileSize);
      const int orientation = decoded.upright ? 1 : OrientationOf(decoded.image);
      info->orientation = orientation == 0 ? 1 : static_cast<uint32_t>(orientation);
      if (SwapsAxes(orientation)) std::swap(info->width, info->height);
    }
    info->failed = info->width == 0 || info->height == 0 ? 1 : 0;
    if (info->failed) Fail("ProbeImage", file, "Err:图像尺寸无效");
    if (!info->failed && !FitsPixelLimits(info->width, info->height)) {
      // The header alone is read here; the load would fail on this size, so say so now.
      info->failed = 1;
      Fail("ProbeImage", file, "Err:图像尺寸超出限制 (" + std::to_string(info->width) + " x " +
                                   std::to_string(info->height) + ")");
    }
  } catch (const std::exception& e) {
    info->failed = 1;
    Fail("ProbeImage", file, MagickText(e));
  }
}

bool CImgConvert::PrepareLoadedImage() {
  if (!m_loaded) return Fail("PrepareLoadedImage", "", "Err:没有已加载的图像");
  if (m_planes) return true;  // decoded upright by libheif
  try {
    MakeUpright(m_image);  // LoadImage already did; this keeps it idempotent
    FillInfo(m_info, m_sourcePath, m_image, m_sourceFormat, m_sourceSize);
  } catch (const std::exception& e) {
    return Fail("PrepareLoadedImage", m_sourcePath, MagickText(e));
  }
  return true;
}

// ---- settings ----

bool CImgConvert::SetOutputFormat(const char* format) {
  const std::string name = format ? format : "";
  const OutputFormat* found = FindOutputFormat(name);
  if (!found) return Fail("SetOutputFormat", m_sourcePath, "Err:不支持的输出格式: " + name);
  if (found->writer == OutputWriter::Refused) return Fail("SetOutputFormat", m_sourcePath, found->refusal);
  m_output = found;
  return true;
}

bool CImgConvert::SetQuality(int32_t quality, const char* format, int32_t) {
  m_quality = std::clamp(quality, 1, 100);
  if (!m_output && format) {
    const OutputFormat* found = FindOutputFormat(format);
    if (found && found->writer != OutputWriter::Refused) m_output = found;
  }
  return true;
}

bool CImgConvert::SetDensity(double dpi, int32_t unit) {
  if (dpi <= 0) return true;
  if (unit != 1 && unit != 2) return Fail("SetDensity", m_sourcePath, "Err:不支持的分辨率单位");
  m_density = unit == 2 ? dpi * 2.54 : dpi;
  if (!m_loaded || m_planes) return true;  // pending planes take it when they become an image
  try {
    m_image.resolutionUnits(Magick::PixelsPerInchResolution);
    m_image.density(Magick::Geometry(static_cast<size_t>(m_density + 0.5), static_cast<size_t>(m_density + 0.5)));
  } catch (const std::exception& e) {
    return Fail("SetDensity", m_sourcePath, MagickText(e));
  }
  return true;
}

// ---- transforms ----

bool CImgConvert::ResizeImage(uint32_t width, uint32_t height) {
  if (!m_loaded) return Fail("ResizeImage", "", "Err:没有已加载的图像");
  // Magick++ reads 0 as "keep", which would give a wrong size without a word.
  width = std::max<uint32_t>(width, 1);
  height = std::max<uint32_t>(height, 1);
  if (width == m_info.width && height == m_info.height) return true;
  if (!EnsurePixels()) return Fail("ResizeImage", m_sourcePath, m_error);
  m_operation = Operation::Resize;
  try {
    Magick::Geometry geometry(width, height);
    geometry.aspect(true);
    m_image.resize(geometry);
  } catch (const std::exception& e) {
    m_operation = Operation::None;
    if (AnyCancelled()) return Fail("ResizeImage", m_sourcePath, kCancelledText);
    return Fail("ResizeImage", m_sourcePath, MagickText(e));
  }
  m_operation = Operation::None;
  if (AnyCancelled()) return Fail("ResizeImage", m_sourcePath, kCancelledText);
  if (m_image.columns() != width || m_image.rows() != height)
    return Fail("ResizeImage", m_sourcePath, "Err:缩放失败");
  FillInfo(m_info, m_sourcePath, m_image, m_sourceFormat, m_sourceSize);
  return true;
}

const ImgInfo* CImgConvert::GetImageInfo() {
  return &m_info;
}

// ---- saving ----

void CImgConvert::ApplyOutputSettings(Magick::Image& image) {
  image.compressType(Magick::UndefinedCompression);
  if (std::strcmp(m_output->coder, "JPEG") == 0) {
    // A second Huffman pass would hold the whole picture's coefficients (tens of megabytes
    // per worker) for files a few percent smaller.
    image.defineValue("jpeg", "optimize-coding", "false");
  }
  switch (m_output->quality) {
    case QualityUse::Lossy:
      if (m_quality > 0) image.quality(static_cast<size_t>(m_quality));
      break;
    case QualityUse::Deflate:
      // Read as zlib level 7 with adaptive filtering; a user's 100 would be level 10.
      image.quality(75);
      break;
    case QualityUse::Tiff:
      image.compressType(Magick::LZWCompression);
      break;
    case QualityUse::None:
      break;
  }
  const bool psd = std::strcmp(m_output->coder, "PSD") == 0 || std::strcmp(m_output->coder, "PSB") == 0;
  if (psd && image.classType() == Magick::PseudoClass) {
    // ImageMagick 6.9.11 writes palette images as an indexed PSD it cannot read back.
    image.type(image.matte() ? Magick::TrueColorMatteType : Magick::TrueColorType);
  }
  if (std::strcmp(m_output->name, "ICO") == 0 && (image.columns() > 256 || image.rows() > 256)) {
    // Icons hold at most 256 x 256 pixels.
    const double scale = 256.0 / static_cast<double>(std::max(image.columns(), image.rows()));
    Magick::Geometry fit(std::max<size_t>(1, static_cast<size_t>(image.columns() * scale + 0.5)),
                         std::max<size_t>(1, static_cast<size_t>(image.rows() * scale + 0.5)));
    fit.aspect(true);
    image.resize(fit);
  }
}

bool CImgConvert::SaveImage(const char* path) {
  const std::string file = path ? path : "";
  if (file.empty()) return Fail("SaveImage", file, "Err:路径为空");
  if (!m_loaded) return Fail("SaveImage", file, "Err:没有已加载的图像");
  if (!m_output) return Fail("SaveImage", file, "Err:未设置输出格式");
  if (m_output->writer == OutputWriter::Refused) return Fail("SaveImage", file, m_output->refusal);
  m_operation = Operation::Save;
  m_ditherPass = 0;
  m_lastDitherOffset = -1;
  const bool direct = m_planes && std::strcmp(m_output->coder, "JPEG") == 0;
  if (!direct && !EnsurePixels()) {
    m_operation = Operation::None;
    return Fail("SaveImage", file, m_error);
  }
  bool ok = false;
  try {
    if (direct) {
      ok = WriteJpegFromPlanes(file);
    } else {
    ApplyOutputSettings(m_image);
    switch (m_output->writer) {
      case OutputWriter::Magick: ok = WriteWithMagick(file); break;
      case OutputWriter::Mpc: ok = WriteMpc(file); break;
      case OutputWriter::Pdf: ok = WritePdf(file); break;
      case OutputWriter::Svg: ok = WriteSvg(file); break;
      case OutputWriter::Refused: break;
    }
    }
  } catch (const std::exception& e) {
    m_error = MagickText(e);
    ok = false;
  }
  m_operation = Operation::None;
  if (AnyCancelled()) return Fail("SaveImage", file, kCancelledText);
  if (!ok) return Fail("SaveImage", file, m_error);
  if (FileSize(file) <= 0) return Fail("SaveImage", file, "Err:输出文件为空");
  Report(kSaveTag, 1, 1);
  return true;
}

bool CImgConvert::WriteJpegFromPlanes(const std::string& path) {
  JpegMetadata meta;
  meta.icc = m_planes->meta.icc;
  if (!m_planes->meta.exif.empty()) meta.exif = NormalExif(m_planes->meta.exif);
  meta.xmp = m_planes->meta.xmp;
  meta.dpi = m_density;
  const auto progress = [this](int done, int total) {
    Report(kSaveTag, done, static_cast<unsigned>(total));
    return !AnyCancelled();
  };
  std::string jpeg;
  std::string error;
  if (!tkm::WriteJpegFromPlanes(m_planes->Planes(), m_quality > 0 ? m_quality : 92, meta, progress, jpeg, error)) {
    m_error = error.rfind("Err:", 0) == 0 ? error : "Err:" + error;
    return false;
  }
  if (!WriteFileReplacing(path, jpeg, error)) {
    m_error = "Err:" + error;
    return false;
  }
  return true;
}

bool CImgConvert::WriteWithMagick(const std::string& path) {
  m_image.magick(m_output->coder);
  Magick::Blob blob;
  m_image.write(&blob);
  if (AnyCancelled()) return false;
  if (blob.length() == 0) {
    m_error = "Err:编码结果为空";
    return false;
  }
  std::string error;
  if (!WriteFileReplacing(path, std::string(static_cast<const char*>(blob.data()), blob.length()), error)) {
    m_error = "Err:" + error;
    return false;
  }
  return true;
}

bool CImgConvert::WriteMpc(const std::string& path) {
  FolderHandle folder(FolderOf(path));
  if (!folder.IsOpen()) {
    m_error = std::string("Err:无法打开输出文件夹: ") + strerror(errno);
    return false;
  }
  const std::string name = NameOf(path);
  const size_t dot = name.find_last_of('.');
  const std::string cacheName = (dot == std::string::npos ? name : name.substr(0, dot)) + ".cache";
  struct stat st {};
  if (fstatat(folder.Fd(), cacheName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    m_error = "Err:缓存文件已存在，不会覆盖: " + cacheName;
    return false;
  }
  const std::string tempStem = UniqueTempName(".qpx-mpc-", "");
  const std::string tempHeader = tempStem + ".mpc";
  const std::string tempCache = tempStem + ".cache";
  const auto cleanUp = [&] {
    unlinkat(folder.Fd(), tempHeader.c_str(), 0);
    unlinkat(folder.Fd(), tempCache.c_str(), 0);
  };
  try {
    m_image.write("MPC:" + folder.SafePath(tempHeader));
  } catch (...) {
    cleanUp();
    throw;
  }
  // The companion must never replace an existing file, even one that appeared meanwhile.
  if (renameat2(folder.Fd(), tempCache.c_str(), folder.Fd(), cacheName.c_str(), RENAME_NOREPLACE) != 0) {
    m_error = std::string("Err:无法写入缓存文件: ") + strerror(errno);
    cleanUp();
    return false;
  }
  if (renameat(folder.Fd(), tempHeader.c_str(), folder.Fd(), name.c_str()) != 0) {
    m_error = std::string("Err:无法写入输出文件: ") + strerror(errno);
    unlinkat(folder.Fd(), cacheName.c_str(), 0);
    cleanUp();
    return false;
  }
  return true;
}

bool CImgConvert::WritePdf(const std::string& path) {
  Magick::Image page = m_image;
  if (page.matte()) {
    // PDF images here carry no soft mask: put transparent pixels on white paper.
    page.backgroundColor(Magick::Color("white"));
    page.alphaChannel(Magick::RemoveAlphaChannel);
  }
  const bool gray = page.colorSpace() == Magick::GRAYColorspace;
  if (!gray && page.colorSpace() != Magick::sRGBColorspace && page.colorSpace() != Magick::RGBColorspace)
    page.colorSpace(Magick::sRGBColorspace);
  page.magick("JPEG");
  page.quality(static_cast<size_t>(m_quality > 0 ? m_quality : 92));
  Magick::Blob jpeg;
  page.write(&jpeg);
  if (AnyCancelled()) return false;
  double dpi = page.xResolution();
  if (page.resolutionUnits() == Magick::PixelsPerCentimeterResolution) dpi *= 2.54;
  if (m_density > 0) dpi = m_density;
  const std::string pdf = BuildPdf(std::string(static_cast<const char*>(jpeg.data()), jpeg.length()),
                                   static_cast<uint32_t>(page.columns()), static_cast<uint32_t>(page.rows()),
                                   gray ? 1 : 3, dpi);
  std::string error;
  if (!WriteFileReplacing(path, pdf, error)) {
    m_error = "Err:" + error;
    return false;
  }
  return true;
}

bool CImgConvert::WriteSvg(const std::string& path) {
  m_image.magick("PNG");
  Magick::Blob png;
  m_image.write(&png);
  if (AnyCancelled()) return false;
  const std::string svg = BuildSvg(std::string(static_cast<const char*>(png.data()), png.length()),
                                   static_cast<uint32_t>(m_image.columns()), static_cast<uint32_t>(m_image.rows()));
  std::string error;
  if (!WriteFileReplacing(path, svg, error)) {
    m_error = "Err:" + error;
    return false;
  }
  return true;
}

}  // namespace tkm
