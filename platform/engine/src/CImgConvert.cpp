/*
 * Carries one picture through load, optional resize and save, and turns failures into a stored
 * error text plus a log entry. A loaded picture lives either in m_planes, as the HEIF decoder left
 * it, or in m_image; EnsurePixels moves it from the first to the second when an operation needs
 * pixels. Decoders and ImageMagick call back into this object for progress, where m_operation
 * selects the stage to report, so each operation sets it before working and resets it on the way
 * out. Cancelling is polled from the monitors, and is checked before other errors when a load,
 * resize or save ends.
 */
#include "CImgConvert.h"

#include "CoderWriter.h"
#include "DocumentWriters.h"
#include "EngineContext.h"
#include "FileIo.h"
#include "HeifDecoder.h"
#include "ImageDecoder.h"
#include "PlaneWriters.h"
#include "ProgressScale.h"
#include "TextUtil.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace tkm {
namespace {

constexpr const char* kLoadTag = "Load/Image";
constexpr const char* kSaveTag = "Save/Image";
// These numbers are the keys of m_monitors, so they must agree with the stages callers pass to
// SetProgressMonitor.
constexpr int32_t kLoadStage = 0;
constexpr int32_t kSaveStage = 1;
constexpr int32_t kResizeStage = 2;
constexpr int32_t kFirstDitherStage = 3;
constexpr int32_t kLaterDitherStage = 4;

constexpr const char* kCancelledText = "Err:操作已取消";

MagickCore::MagickBooleanType ProgressThunk(const char* tag, const MagickCore::MagickOffsetType offset,
                                            const MagickCore::MagickSizeType extent, void* client) {
  // The client pointer must be the CImgConvert that Hooks or AttachProgress registered; the cast
  // cannot check it.
  auto* engine = static_cast<CImgConvert*>(client);
  try {
    return engine->OnMagickProgress(tag, offset, extent) ? MagickCore::MagickTrue : MagickCore::MagickFalse;
  } catch (...) {
    // Nothing may unwind through ImageMagick's C frames: the operation stops and fails instead.
    return MagickCore::MagickFalse;
  }
}

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// EXIF orientations 5 to 8 include a quarter turn, so a stored 4000 x 3000 picture with
// orientation 6 is shown as 3000 x 4000.
bool SwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

bool FitsPixelLimits(uint64_t width, uint64_t height) {
  using namespace MagickCore;
  return width <= GetMagickResourceLimit(WidthResource) && height <= GetMagickResourceLimit(HeightResource) &&
         width * height <= GetMagickResourceLimit(AreaResource);
}

}  // namespace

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

// A null monitor removes the stage. The pointer is not owned and is called during later
// operations, so the monitor must stay alive until it is replaced or removed.
void CImgConvert::SetProgressMonitor(int32_t stage, IMonitorProgress* monitor) try {
  if (monitor) m_monitors[stage] = monitor;
  else m_monitors.erase(stage);
} catch (...) {
  FailOnException("SetProgressMonitor", m_sourcePath.c_str());
}

// Asks the monitors of all stages, not just the running one, so a cancel raised on the resize
// monitor also stops a load.
bool CImgConvert::AnyCancelled() {
  for (const auto& [stage, monitor] : m_monitors) {
    if (monitor->IsCancelled()) return true;
  }
  return false;
}

// Chooses the stage from m_operation, and during a save also from the tag. With no operation
// running, or no monitor for the stage, the call does nothing.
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
        // Offsets 0, 1, 2, 0, 1 count as two passes: the second 0 is not above the stored 2. The
        // start value of -1 belongs to a pass count of 0, which makes the first report open pass
        // one.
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

// The result is ImageMagick's signal to go on, so it is the inverse of the cancel state. A null
// tag becomes empty text before it reaches a monitor.
bool CImgConvert::OnMagickProgress(const char* tag, long long offset, unsigned long long extent) {
  Report(tag ? tag : "", offset, extent);
  return !AnyCancelled();
}

// The hooks hold a bare pointer to this object, so they must not be used after it is gone.
DecodeHooks CImgConvert::Hooks() {
  DecodeHooks hooks;
  hooks.magickProgress = ProgressThunk;
  hooks.magickClient = this;
  hooks.heifProgress = [this](int done, int total) { Report(kLoadTag, done, static_cast<unsigned>(total)); };
  hooks.cancelled = [this] { return AnyCancelled(); };
  return hooks;
}

void CImgConvert::AttachProgress(Magick::Image& image) {
  // Magick++ images share their data by reference count; this gives the image its own copy first,
  // so that the hook is not set on data another image still uses.
  image.modifyImage();
  MagickCore::SetImageProgressMonitor(image.image(), ProgressThunk, this);
}

// Returns false so that a slot can end with "return Fail(...)". The text may be m_error itself, as
// several callers pass it: the conditional makes a copy before the assignment.
bool CImgConvert::Fail(const char* operation, const std::string& path, const std::string& text) {
  m_error = SanitizeUtf8(text.empty() ? std::string("Err:未知错误") : text);
  AppendErrorLog(operation, path, m_error);
  return false;
}

bool CImgConvert::FailOnException(const char* operation, const char* path) noexcept {
  // An exception skips the normal reset at the end of an operation, so it is done here.
  m_operation = Operation::None;
  try {
    try {
      // Rethrows the current exception to learn its type, which works only while a catch handler
      // is active; called elsewhere, this would terminate the program.
      throw;
    } catch (const std::exception& e) {
      return Fail(operation, path ? path : "", ErrText(e.what()));
    } catch (...) {
      return Fail(operation, path ? path : "", "Err:未知错误");
    }
  } catch (...) {
    // Not even the text could be made (no memory left); the short mark needs no allocation.
    m_error.assign("Err:");
  }
  return false;
}

// Drops both forms of the picture and its info. The output format, quality and monitors stay for
// the next load.
void CImgConvert::UnloadImage() try {
  m_planes.reset();
  m_image = Magick::Image();
  m_loaded = false;
  m_info = ImgInfo {};
} catch (...) {
  FailOnException("UnloadImage", m_sourcePath.c_str());
}

bool CImgConvert::EnsurePixels() try {
  if (!m_planes) return true;
  Magick::Image image;
  // Converts into a local image and releases the planes only after success, so a refused
  // conversion leaves the picture loaded as planes.
  if (!ImageFromHeif(*m_planes, image, m_error)) return false;
  m_planes.reset();
  m_image = image;
  // Keeps ImageMagick warnings from being thrown as exceptions; real errors still throw.
  m_image.quiet(true);
  AttachProgress(m_image);
  // Applies a density that SetDensity could only store while the picture was still planes. It is
  // rounded to whole dots: 299.6 becomes 300.
  if (m_density > 0) {
    m_image.resolutionUnits(Magick::PixelsPerInchResolution);
    m_image.density(Magick::Geometry(static_cast<size_t>(m_density + 0.5), static_cast<size_t>(m_density + 0.5)));
  }
  return true;
} catch (const std::exception& e) {  // ImageMagick refusing what the container holds (a broken profile)
  m_error = ErrText(e.what());
  return false;
}

void CImgConvert::FillInfo(ImgInfo& info, const std::string& path, const Magick::Image& image,
                           const std::string& format, uint64_t fileSize) {
  info = ImgInfo {};
  CopyUtf8(info.path, sizeof info.path, path);
  CopyUtf8(info.format, sizeof info.format, format);
  // The field has 32 bits, so larger files show the maximum instead of a wrapped small number.
  info.fileSize = static_cast<uint32_t>(std::min<uint64_t>(fileSize, UINT32_MAX));
  info.width = static_cast<uint32_t>(image.columns());
  info.height = static_cast<uint32_t>(image.rows());
  info.depth = static_cast<uint32_t>(image.depth());
  info.hasAlpha = image.matte() ? 1 : 0;
  const bool gray = image.colorSpace() == Magick::GRAYColorspace;
  // Gray counts 1 and everything else 3, plus one for alpha: gray with alpha is 2, colour with
  // alpha 4.
  info.channels = (gray ? 1 : 3) + info.hasAlpha;
  // Assumes an upright image; ProbeImage overwrites this with the orientation it finds.
  info.orientation = 1;
  info.frames = 1;
  double xRes = image.xResolution();
  double yRes = image.yResolution();
  // Densities are reported per inch: 118.11 per centimetre becomes about 300.
  if (image.resolutionUnits() == Magick::PixelsPerCentimeterResolution) {
    xRes *= 2.54;
    yRes *= 2.54;
  }
  info.densityX = static_cast<float>(xRes);
  info.densityY = static_cast<float>(yRes);
}

bool CImgConvert::LoadImage(const char* path) try {
  const std::string file = path ? path : "";
  // The old picture goes first, so a failed load leaves nothing loaded rather than the previous
  // image.
  UnloadImage();
  m_operation = Operation::Load;
  DecodedImage decoded;
  bool ok = false;
  try {
    ok = !file.empty() && DecodeFile(file, false, Hooks(), decoded, m_error);
  } catch (const std::exception& e) {  // out of memory for a huge file, above all
    m_error = ErrText(e.what());
  }
  m_operation = Operation::None;
  // Tested before ok, because a cancelled decode also comes back as a failure and would otherwise
  // show the decoder's text.
  if (AnyCancelled()) return Fail("LoadImage", file, kCancelledText);
  if (!ok) return Fail("LoadImage", file, file.empty() ? "Err:路径为空" : m_error);
  try {
    // The planes stay as they are, which lets SaveImage encode them without a detour through
    // ImageMagick pixels.
    if (decoded.heif && decoded.heif->HasPlanes()) {
      m_planes = std::move(decoded.heif);
      m_loaded = true;
      m_sourceFormat = decoded.format;
      m_sourceSize = decoded.fileSize;
      m_sourcePath = file;
      // m_image is empty here, so an empty image supplies the defaults and the real size, depth
      // and channels are filled in from the planes below.
      FillInfo(m_info, file, Magick::Image(), m_sourceFormat, m_sourceSize);
      m_info.width = m_planes->Width();
      m_info.height = m_planes->Height();
      m_info.depth = 8;
      m_info.channels = m_planes->Planes().cb ? 3 : 1;
      Report(kLoadTag, 1, 1);
      return true;
    }
    // A HEIF picture without planes cannot wait: it becomes an ImageMagick image now and then
    // follows the same path as other formats.
    if (decoded.heif) {
      std::string error;
      if (!ImageFromHeif(*decoded.heif, decoded.image, error)) return Fail("LoadImage", file, error);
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
    // Some members may already be set when this throws; unloading avoids a half-loaded state.
    UnloadImage();
    return Fail("LoadImage", file, ErrText(e.what()));
  }
  return true;
} catch (...) {
  return FailOnException("LoadImage", path);
}

// Decodes into a local object, so a loaded picture and its info stay untouched; only m_operation
// and the error text are shared with the other slots. The last two arguments are ignored.
void CImgConvert::ProbeImage(ImgInfo* info, const char* path, int32_t, int32_t) try {
  if (!info) return;
  const std::string file = path ? path : "";
  *info = ImgInfo {};
  // Set before any work, so that every early return already reads as a failure.
  info->failed = 1;
  CopyUtf8(info->path, sizeof info->path, file);
  if (file.empty()) {
    Fail("ProbeImage", file, "Err:路径为空");
    return;
  }
  m_operation = Operation::Load;
  DecodedImage decoded;
  bool ok = false;
  try {
    ok = DecodeFile(file, true, Hooks(), decoded, m_error);
  } catch (const std::exception& e) {
    m_error = ErrText(e.what());
  }
  m_operation = Operation::None;
  if (!ok) {
    Fail("ProbeImage", file, m_error);
    return;
  }
  try {
    // Here the decoder delivered only dimensions and an alpha flag, without an image to ask, so
    // the remaining fields get fixed values.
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
      // Orientation 0 means none was recorded and is reported as 1, upright.
      info->orientation = orientation == 0 ? 1 : static_cast<uint32_t>(orientation);
      // Reports the size as it will be after LoadImage has turned the picture, so both slots
      // agree.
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
    Fail("ProbeImage", file, ErrText(e.what()));
  }
} catch (...) {
  if (info) info->failed = 1;
  FailOnException("ProbeImage", path);
}

bool CImgConvert::PrepareLoadedImage() try {
  if (!m_loaded) return Fail("PrepareLoadedImage", "", "Err:没有已加载的图像");
  if (m_planes) return true;  // decoded upright by libheif
  try {
    MakeUpright(m_image);  // LoadImage already did; this keeps it idempotent
    // Turning can swap width and height, so the info is taken again from the image.
    FillInfo(m_info, m_sourcePath, m_image, m_sourceFormat, m_sourceSize);
  } catch (const std::exception& e) {
    return Fail("PrepareLoadedImage", m_sourcePath, ErrText(e.what()));
  }
  return true;
} catch (...) {
  return FailOnException("PrepareLoadedImage", m_sourcePath.c_str());
}

// ---- settings ----

bool CImgConvert::SetOutputFormat(const char* format) try {
  const std::string name = format ? format : "";
  const OutputFormat* found = FindOutputFormat(name);
  if (!found) return Fail("SetOutputFormat", m_sourcePath, "Err:不支持的输出格式: " + name);
  // A known but refused format fails with its own text. On both failures the earlier m_output
  // stays in force.
  if (found->writer == OutputWriter::Refused) return Fail("SetOutputFormat", m_sourcePath, found->refusal);
  m_output = found;
  return true;
} catch (...) {
  return FailOnException("SetOutputFormat", m_sourcePath.c_str());
}

bool CImgConvert::SetQuality(int32_t quality, const char* format, int32_t) try {
  // Clamping to at least 1 keeps 0 free to mean that no quality was set: 0 becomes 1 and 250
  // becomes 100.
  m_quality = std::clamp(quality, 1, 100);
  // The format is only a fallback while none has been chosen; an unknown or refused name is passed
  // over without an error.
  if (!m_output && format) {
    const OutputFormat* found = FindOutputFormat(format);
    if (found && found->writer != OutputWriter::Refused) m_output = found;
  }
  return true;
} catch (...) {
  return FailOnException("SetQuality", m_sourcePath.c_str());
}

bool CImgConvert::SetDensity(double dpi, int32_t unit) try {
  // Zero or less means no change and counts as success, so the stored density remains.
  if (dpi <= 0) return true;
  if (unit != 1 && unit != 2) return Fail("SetDensity", m_sourcePath, "Err:不支持的分辨率单位");
  // Stored per inch whatever the unit: unit 2 is per centimetre, so 100 becomes 254.
  m_density = unit == 2 ? dpi * 2.54 : dpi;
  if (!m_loaded || m_planes) return true;  // pending planes take it when they become an image
  try {
    m_image.resolutionUnits(Magick::PixelsPerInchResolution);
    m_image.density(Magick::Geometry(static_cast<size_t>(m_density + 0.5), static_cast<size_t>(m_density + 0.5)));
  } catch (const std::exception& e) {
    return Fail("SetDensity", m_sourcePath, ErrText(e.what()));
  }
  return true;
} catch (...) {
  return FailOnException("SetDensity", m_sourcePath.c_str());
}

// ---- transforms ----

bool CImgConvert::ResizeImage(uint32_t width, uint32_t height) try {
  if (!m_loaded) return Fail("ResizeImage", "", "Err:没有已加载的图像");
  // Magick++ reads 0 as "keep", which would give a wrong size without a word.
  width = std::max<uint32_t>(width, 1);
  height = std::max<uint32_t>(height, 1);
  // Returning before EnsurePixels matters: an unchanged size keeps the planes, and with them the
  // direct write.
  if (width == m_info.width && height == m_info.height) return true;
  if (!EnsurePixels()) return Fail("ResizeImage", m_sourcePath, m_error);
  m_operation = Operation::Resize;
  try {
    Magick::Geometry geometry(width, height);
    // Makes ImageMagick take the exact width and height instead of fitting the image inside them
    // with its proportions kept.
    geometry.aspect(true);
    m_image.resize(geometry);
  } catch (const std::exception& e) {
    m_operation = Operation::None;
    if (AnyCancelled()) return Fail("ResizeImage", m_sourcePath, kCancelledText);
    return Fail("ResizeImage", m_sourcePath, ErrText(e.what()));
  }
  m_operation = Operation::None;
  // A cancel can also end the resize without an exception, so it is checked on this path too.
  if (AnyCancelled()) return Fail("ResizeImage", m_sourcePath, kCancelledText);
  // Catches a resize that returned quietly without producing the requested size.
  if (m_image.columns() != width || m_image.rows() != height)
    return Fail("ResizeImage", m_sourcePath, "Err:缩放失败");
  FillInfo(m_info, m_sourcePath, m_image, m_sourceFormat, m_sourceSize);
  return true;
} catch (...) {
  return FailOnException("ResizeImage", m_sourcePath.c_str());
}

const ImgInfo* CImgConvert::GetImageInfo() {
  return &m_info;
}

// ---- saving ----

void CImgConvert::ApplyOutputSettings(Magick::Image& image) {
  // Clears the compression inherited from the source file, so that only the TIFF case below sets
  // one explicitly.
  image.compressType(Magick::UndefinedCompression);
  if (std::strcmp(m_output->coder, "JPEG") == 0) {
    // A second Huffman pass would hold the whole picture's coefficients (tens of megabytes
    // per worker) for files a few percent smaller.
    image.defineValue("jpeg", "optimize-coding", "false");
  }
  switch (m_output->quality) {
    case QualityUse::Lossy:
      // Without a quality from the caller the image keeps the value it already has.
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
  // The class must be tested before the type is changed; choosing the matte variant keeps the
  // transparency.
  if (psd && image.classType() == Magick::PseudoClass) {
    // ImageMagick 6.9.11 writes palette images as an indexed PSD it cannot read back.
    image.type(image.matte() ? Magick::TrueColorMatteType : Magick::TrueColorType);
  }
  if (std::strcmp(m_output->name, "ICO") == 0 && (image.columns() > 256 || image.rows() > 256)) {
    // Icons hold at most 256 x 256 pixels.
    const double scale = 256.0 / static_cast<double>(std::max(image.columns(), image.rows()));
    // The longer side becomes 256 and the other is rounded, but never to 0: 1000 x 10 gives 256 x
    // 3, and 5000 x 2 gives 256 x 1.
    Magick::Geometry fit(std::max<size_t>(1, static_cast<size_t>(image.columns() * scale + 0.5)),
                         std::max<size_t>(1, static_cast<size_t>(image.rows() * scale + 0.5)));
    fit.aspect(true);
    image.resize(fit);
  }
}

bool CImgConvert::SaveImage(const char* path) try {
  const std::string file = path ? path : "";
  if (file.empty()) return Fail("SaveImage", file, "Err:路径为空");
  if (!m_loaded) return Fail("SaveImage", file, "Err:没有已加载的图像");
  if (!m_output) return Fail("SaveImage", file, "Err:未设置输出格式");
  if (m_output->writer == OutputWriter::Refused) return Fail("SaveImage", file, m_output->refusal);
  // Set only after the early checks, whose returns therefore need no reset.
  m_operation = Operation::Save;
  // Restarts the pass count so that the first dither of this save lands in the first-dither stage
  // again.
  m_ditherPass = 0;
  m_lastDitherOffset = -1;
  // Planes are kept only for pictures without alpha (DecodeHeif), so nothing needs composing.
  PlaneWriter plane = PlaneWriter::None;
  // Only formats that go through ImageMagick's coders are candidates for a direct write; the other
  // writers need m_image.
  if (m_planes && m_output->writer == OutputWriter::Magick) {
    std::string why;
    plane = PlaneWriterFor(m_output->coder, m_planes->Planes(), m_quality, !m_planes->meta.icc.empty(), why);
    if (!why.empty()) MagickCore::LogMagickEvent(MagickCore::CoderEvent, GetMagickModule(), "%s", why.c_str());
  }
  const bool direct = plane != PlaneWriter::None;
  // The direct path skips this and leaves the planes in place, so a later save can use them again.
  // Otherwise they become m_image here, before WriteImage reads it.
  if (!direct && !EnsurePixels()) {
    m_operation = Operation::None;
    return Fail("SaveImage", file, m_error);
  }
  bool ok = false;
  try {
    ok = direct ? WriteFromPlanes(plane, file) : WriteImage(file);
  } catch (const std::exception& e) {
    m_error = ErrText(e.what());
    ok = false;
  }
  m_operation = Operation::None;
  if (AnyCancelled()) return Fail("SaveImage", file, kCancelledText);
  if (!ok) return Fail("SaveImage", file, m_error);
  // A writer's success is not enough: a missing or empty file still fails the save.
  if (FileSize(file) <= 0) return Fail("SaveImage", file, "Err:输出文件为空");
  Report(kSaveTag, 1, 1);
  return true;
} catch (...) {
  return FailOnException("SaveImage", path);
}

// Encodes the whole file in memory and hands it to WriteFileReplacing only when complete, so a
// failed or cancelled encode does not reach the target path.
bool CImgConvert::WriteFromPlanes(PlaneWriter writer, const std::string& path) {
  PlaneMetadata meta;
  meta.icc = m_planes->meta.icc;
  if (!m_planes->meta.exif.empty()) meta.exif = NormalExif(m_planes->meta.exif);
  meta.xmp = m_planes->meta.xmp;
  // Stays 0 when no density was set, which the BMP writer stores as no resolution.
  meta.dpi = m_density;
  // Reports first and then polls, so a monitor can cancel from within its own progress call.
  const auto progress = [this](int done, int total) {
    Report(kSaveTag, done, static_cast<unsigned>(total));
    return !AnyCancelled();
  };
  std::string encoded;
  std::string error;
  // The namespace is spelled out because this method hides the free function of the same name.
  if (!tkm::WriteFromPlanes(writer, m_planes->Planes(), m_quality, meta, progress, encoded, error)) {
    m_error = ErrText(error);
    return false;
  }
  if (!WriteFileReplacing(path, encoded, error)) {
    m_error = ErrText(error);
    return false;
  }
  return true;
}

bool CImgConvert::WriteImage(const std::string& path) {
  // Flattening comes before the settings, so their palette check and icon resize see the image as
  // it will be written. Both steps change m_image in place.
  if (!m_output->keepsAlpha) ComposeOntoWhite(m_image);
  ApplyOutputSettings(m_image);
  const CancelledFn cancelled = [this] { return AnyCancelled(); };
  switch (m_output->writer) {
    case OutputWriter::Magick: return WriteWithMagick(path);
    case OutputWriter::Mpc: return WriteMpc(m_image, path, m_error);
    case OutputWriter::Pdf: return WritePdf(m_image, m_quality, m_density, cancelled, path, m_error);
    case OutputWriter::Svg: return WriteSvg(m_image, cancelled, path, m_error);
    // SaveImage turns refused formats away earlier; the case is listed to complete the switch and
    // ends in false.
    case OutputWriter::Refused: break;
  }
  return false;
}

// ImageMagick reports every pixel of its dither to the progress hook, under one lock for the
// whole process, which serialises the workers (a batch to GIF ran at a seventh of the rate).
// The palette is therefore made here with the hook detached, by the call the GIF writer would
// make itself, so the file is the same; the cancel is checked before and after the dither.
bool CImgConvert::MakeGifPalette() {
  // Needed only by the C call below; what it collects is discarded.
  MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
  const bool opaque = MagickCore::IsOpaqueImage(m_image.constImage(), exception) != MagickCore::MagickFalse;
  MagickCore::DestroyExceptionInfo(exception);
  // An image that already has a palette of at most 256 colours fits GIF as it is.
  const bool needsPalette = m_image.classType() == Magick::DirectClass || m_image.constImage()->colors > 256;
  // True here means nothing to prepare: transparent, palette or non-sRGB images are left for the
  // GIF writer to handle with the hook still attached.
  if (!opaque || !needsPalette || m_image.colorSpace() != Magick::sRGBColorspace) return true;
  // The passes ImageMagick would report, each as a whole: classification (save stage), then
  // the dither.
  Report("Classify/Image", 0, 1);
  if (AnyCancelled()) return false;
  // Unshares the image first, so the hook is detached only from this one.
  m_image.modifyImage();
  MagickCore::SetImageProgressMonitor(m_image.image(), nullptr, nullptr);
  try {
    m_image.type(Magick::PaletteType);
  } catch (...) {
    // The hook must return on the failure path as well, or later operations on this image would
    // run without progress and cancelling.
    AttachProgress(m_image);
    throw;
  }
  AttachProgress(m_image);
  Report("Classify/Image", 1, 1);
  Report("Dither/Image", 1, 1);
  return !AnyCancelled();
}

bool CImgConvert::WriteWithMagick(const std::string& path) {
  // A false result means the user cancelled. No text is set here, because SaveImage checks the
  // cancel before it reads m_error.
  if (std::strcmp(m_output->coder, "GIF") == 0 && !MakeGifPalette()) return false;
  m_image.magick(m_output->coder);
  std::string error;
  const bool ok = WriteWithCoder(m_image, path, [this] { return AnyCancelled(); }, error);
  if (!ok) m_error = error;
  return ok;
}

}  // namespace tkm
