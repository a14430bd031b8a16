#include "ImageDecoder.h"

#include "EmfDecoder.h"
#include "FitsDecoder.h"
#include "EngineContext.h"
#include "ExifUtil.h"
#include "FileIo.h"
#include "LivpReader.h"
#include "RawDecoder.h"
#include "TextUtil.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tkm {
namespace {

// Coder for a file ImageMagick cannot recognise by content (TGA, PCD, ...): its extension.
std::string CoderForExtension(const std::string& ext) {
  if (ext == "jpg" || ext == "jfif") return "JPEG";
  if (ext == "tif") return "TIFF";
  if (ext == "hif") return "HEIC";
  return ToUpperAscii(ext);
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
  if (blob.data() == nullptr || blob.length() == 0) return;
  std::string exif(static_cast<const char*>(blob.data()), blob.length());
  if (ReadExifOrientation(exif) <= 1) return;
  if (!SetExifOrientationNormal(exif)) return;
  image.profile("EXIF", Magick::Blob(exif.data(), exif.size()));
}

// ImageMagick's SVG reader first hands the file to an external renderer named in its delegates
// (Inkscape) and, when that fails or is missing, leaves its copy of the file in the work folder
// before drawing it itself. Its own renderer reads the same files without either.
std::string ReaderFor(const std::string& coder) { return coder == "SVG" || coder == "SVGZ" ? "MSVG" : coder; }

// Vector pictures are drawn at the size they declare, and a few bytes can declare any size.
bool IsVectorCoder(const std::string& coder) {
  return coder == "SVG" || coder == "SVGZ" || coder == "MSVG" || coder == "WMF" || coder == "WMZ" || coder == "MVG";
}

// Sizes a vector picture may be drawn at: a large poster at print resolution, far less than
// the limits of a raster image (whose pixels a file must at least hold).
constexpr size_t kVectorMaxSide = 32768;
constexpr uint64_t kVectorMaxArea = 256ULL << 20;

// The size a vector picture declares, read without drawing it. Throws what the reader throws.
bool VectorSizeFits(const Magick::Blob& blob, const std::string& coder, std::string& error) {
  Magick::Image image;
  image.quiet(true);
  image.magick(ReaderFor(coder));
  image.ping(blob);
  const size_t width = image.columns();
  const size_t height = image.rows();
  if (width <= kVectorMaxSide && height <= kVectorMaxSide && static_cast<uint64_t>(width) * height <= kVectorMaxArea)
    return true;
  error = "矢量图尺寸超出限制 (" + std::to_string(width) + " x " + std::to_string(height) + ")";
  return false;
}

// One decode: the hooks it reports to and the text of its failure.
class Decoder {
 public:
  Decoder(const DecodeHooks& hooks, std::string& error) : m_hooks(hooks), m_error(error) {}

  bool File(const std::string& path, bool pingOnly, DecodedImage& result);

 private:
  bool Bytes(std::string& bytes, const std::string& ext, bool pingOnly, DecodedImage& result, int depth);
  bool Heif(std::string& bytes, bool pingOnly, DecodedImage& result);
  bool WithMagick(const std::string& bytes, const std::string& ext, bool pingOnly, DecodedImage& result);
  bool Mpc(const std::string& path, DecodedImage& result);
  bool Fits(const std::string& bytes, bool pingOnly, DecodedImage& result);
  bool Fail(std::string_view text) {
    m_error = ErrText(text);
    return false;
  }
  bool Cancelled() const { return m_hooks.cancelled && m_hooks.cancelled(); }

  const DecodeHooks& m_hooks;
  std::string& m_error;
};

bool Decoder::File(const std::string& path, bool pingOnly, DecodedImage& result) {
  const std::string ext = LowerExtension(path);
  if (ext == "mpc") return Mpc(path, result);
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) return Fail(error);
  result.fileSize = bytes.size();
  if (bytes.empty()) return Fail("文件为空");
  return Bytes(bytes, ext, pingOnly, result, 0);
}

bool Decoder::Bytes(std::string& bytes, const std::string& ext, bool pingOnly, DecodedImage& result, int depth) {
  std::string error;
  if (LooksLikeHeif(bytes)) return Heif(bytes, pingOnly, result);
  if (bytes.size() >= 4 && bytes.compare(0, 4, "BPG\xFB") == 0)
    return Fail("此系统没有 BPG 解码器，无法读取 BPG 文件");
  if (LooksLikeZip(bytes) && depth == 0) {
    std::string photo;
    std::string photoExt;
    if (!ExtractLivpPhoto(bytes, photo, photoExt, error)) return Fail(error);
    const uint64_t outerSize = result.fileSize;
    const bool ok = Bytes(photo, photoExt, pingOnly, result, depth + 1);
    result.fileSize = outerSize;
    return ok;
  }
  if (IsCameraRawExtension(ext)) {
    // Raw probes decode fully: the size libraw reports before processing can differ from the
    // developed image's, and probe and load must agree.
    result.format = ToUpperAscii(ext);
    result.upright = true;
    if (!DecodeCameraRaw(bytes, result.image, error)) return Fail(error);
    return true;
  }
  if (LooksLikeEmf(bytes)) {
    std::string svg;
    if (!EmfToSvg(bytes, svg, error)) return Fail(error);
    result.format = "EMF";
    return WithMagick(svg, "svg", false, result);
  }
  if (LooksLikeFits(bytes)) return Fits(bytes, pingOnly, result);
  return WithMagick(bytes, ext, pingOnly, result);
}

bool Decoder::Fits(const std::string& bytes, bool pingOnly, DecodedImage& result) {
  std::string error;
  result.format = "FITS";
  if (pingOnly) {
    FitsSize size;
    if (!ProbeFits(bytes, size, error)) return Fail(error);
    result.sizeOnly = true;
    result.width = size.width;
    result.height = size.height;
    return true;
  }
  if (!DecodeFits(bytes, result.image, error)) return Fail(error);
  return true;
}

bool Decoder::Heif(std::string& bytes, bool pingOnly, DecodedImage& result) {
  std::string error;
  result.format = "HEIC";
  result.upright = true;
  if (pingOnly) {
    HeifProbe probe;
    if (!ProbeHeif(bytes, probe, error)) return Fail(error);
    result.sizeOnly = true;
    result.width = probe.width;
    result.height = probe.height;
    result.alpha = probe.alpha;
    return true;
  }
  auto picture = std::make_unique<HeifPicture>();
  if (!DecodeHeif(bytes, *picture, true, m_hooks.heifProgress, error)) return Fail(error);
  result.heif = std::move(picture);
  return true;
}

bool Decoder::WithMagick(const std::string& bytes, const std::string& ext, bool pingOnly, DecodedImage& result) {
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
  if (detected == "MAT" || byExtension == "MAT") return Fail("此系统的 MAT 解码器不可用，无法读取 MAT 文件");
  // Tries in order: what the content says, then what the name says (formats without a magic
  // number can look like others: an AAI header reads as DIB), each first-frame-only and then
  // whole (the PSD reader rejects a one-frame request).
  struct Attempt { std::string coder; bool firstFrameOnly; };
  std::vector<Attempt> attempts;
  if (!detected.empty()) attempts.push_back({"", true});
  if (!byExtension.empty() && byExtension != detected) attempts.push_back({byExtension, true});
  if (!detected.empty()) attempts.push_back({"", false});
  if (attempts.empty()) return Fail("无法识别的图像格式");
  const Magick::Blob blob(bytes.data(), bytes.size());
  std::string firstError;
  for (const Attempt& attempt : attempts) {
    const std::string coder = attempt.coder.empty() ? detected : attempt.coder;
    const bool vector = IsVectorCoder(coder);
    try {
      std::string error;
      if (vector && !VectorSizeFits(blob, coder, error)) return Fail(error);
      Magick::Image image;
      image.quiet(true);  // warnings are not failures
      if (attempt.firstFrameOnly) {
        image.subImage(0);
        image.subRange(1);
      }
      const std::string reader = ReaderFor(coder);
      if (!attempt.coder.empty() || reader != coder) image.magick(reader);
      if (m_hooks.magickProgress)
        MagickCore::SetImageInfoProgressMonitor(image.imageInfo(), m_hooks.magickProgress, m_hooks.magickClient);
      if (pingOnly) image.ping(blob);
      else image.read(blob);
      if (image.columns() == 0 || image.rows() == 0) throw std::runtime_error("无法读取图像");
      if (result.format.empty()) result.format = reader != coder ? coder : image.magick();
      result.image = image;
      return true;
    } catch (const std::exception& e) {
      if (firstError.empty()) firstError = ErrText(e.what());
      if (Cancelled()) break;
    }
  }
  m_error = firstError;
  return false;
}

bool Decoder::Mpc(const std::string& path, DecodedImage& result) {
  // ImageMagick finds the pixel cache by the header's name, so it reads by name; symbolic links
  // with safe names in a private folder keep the program's name literal.
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return Fail(std::string("无法打开文件: ") + strerror(errno));
  const std::string header = resolved;
  const std::string name = NameOf(header);
  const size_t dot = name.find_last_of('.');
  const std::string cache = FolderOf(header) + "/" + (dot == std::string::npos ? name : name.substr(0, dot)) + ".cache";
  const std::string workDir = CurrentFolders().workDir.empty() ? "/tmp" : CurrentFolders().workDir;
  std::string folderTemplate = workDir + "/magick-mpc-XXXXXX";
  if (!mkdtemp(folderTemplate.data())) return Fail(std::string("无法创建临时文件夹: ") + strerror(errno));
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
        if (!ok) Fail("无法读取图像");
      } catch (const std::exception& e) {
        Fail(e.what());
      }
    } else {
      Fail(std::string("无法读取 MPC 文件: ") + strerror(errno));
    }
    if (folder.IsOpen()) {
      unlinkat(folder.Fd(), "image.mpc", 0);
      unlinkat(folder.Fd(), "image.cache", 0);
    }
  }
  rmdir(folderTemplate.c_str());
  return ok;
}

}  // namespace

bool DecodeFile(const std::string& path, bool pingOnly, const DecodeHooks& hooks, DecodedImage& result,
                std::string& error) {
  return Decoder(hooks, error).File(path, pingOnly, result);
}

bool ImageFromHeif(HeifPicture& picture, Magick::Image& out, std::string& error) {
  if (!picture.TakeImage(out, error)) {
    error = ErrText(error);
    return false;
  }
  ApplyHeifMetadata(out, picture.meta);
  return true;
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

void MakeUpright(Magick::Image& image) {
  const int orientation = OrientationOf(image);
  if (orientation > 1) {
    image.orientation(static_cast<Magick::OrientationType>(orientation));
    image.autoOrient();
  }
  image.orientation(Magick::TopLeftOrientation);
  SetExifNormal(image);
}

std::string NormalExif(const std::string& exif) {
  std::string patched = exif;
  SetExifOrientationNormal(patched);  // the pixels are upright now
  return patched;
}

}  // namespace tkm
