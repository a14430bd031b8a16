#include "HeifDecoder.h"

#include "HeifContainer.h"
#include "HevcPlaneDecoder.h"
#include "LibheifPtr.h"
#include "PixelImport.h"
#include "YCbCrImport.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace tkm {
namespace {


std::string HeifText(const heif_error& err) {
  return std::string("HEIF: ") + (err.message && *err.message ? err.message : "解码失败");
}

// The file as libheif 1.15 can read it, and the primary image's metadata as the container
// says (libheif 1.15 refuses, or misses, metadata that describes several items).
struct PreparedFile {
  std::string repaired;   // empty when the file needs no repair
  std::string_view bytes;
  heif::PrimaryMetadata meta;
  int chromaFormat { -1 };  // of the coded HEVC picture: 0 gray, 1 4:2:0, 2 4:2:2, 3 4:4:4; -1 unknown
  // The primary is an HEVC image or a grid of them, none with an nclx box of its own: the plane
  // decoder converts exactly as libheif would (see HevcPlaneDecoder.h).
  bool planeDecoderFits { false };
  // Output size a grid or overlay primary declares in its own data; libheif 1.15 allocates
  // the picture by it, whatever the item's ispe says. 0 when the primary is neither.
  uint32_t canvasWidth { 0 };
  uint32_t canvasHeight { 0 };
};

uint32_t BigEndian(std::string_view data, size_t at, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value = (value << 8) | static_cast<uint8_t>(data[at + i]);
  return value;
}

// Reads the canvas size out of a grid or overlay descriptor.
bool ReadCanvasSize(std::string_view file, const heif::Container& container, PreparedFile& out,
                    std::string& error) {
  const heif::Item* primary = container.FindItem(container.primaryId);
  if (!primary) return true;
  const bool grid = primary->type == heif::FourCC("grid");
  if (!grid && primary->type != heif::FourCC("iovl")) return true;
  std::string data;
  if (!heif::ReadItemData(file, container, primary->id, data, error)) return false;
  if (data.size() < 2) {
    error = "画布描述过短";
    return false;
  }
  const size_t field = (static_cast<uint8_t>(data[1]) & 1) ? 4 : 2;
  const size_t at = grid ? 4 : 2 + 4 * 2;  // grid: rows, columns; overlay: the fill colour
  if (data.size() < at + 2 * field) {
    error = "画布描述过短";
    return false;
  }
  out.canvasWidth = BigEndian(data, at, field);
  out.canvasHeight = BigEndian(data, at + field, field);
  return true;
}

// A few bytes can declare a picture of many gigabytes; refuse what ImageMagick could not hold
// anyway before libheif allocates it, and a canvas that is not the size the probe reports.
bool CheckDeclaredSize(heif_image_handle* handle, const PreparedFile& prepared, std::string& error) {
  const uint64_t ispeWidth = static_cast<uint64_t>(std::max(0, heif_image_handle_get_ispe_width(handle)));
  const uint64_t ispeHeight = static_cast<uint64_t>(std::max(0, heif_image_handle_get_ispe_height(handle)));
  if (prepared.canvasWidth != 0 && ispeWidth != 0 &&
      (prepared.canvasWidth != ispeWidth || prepared.canvasHeight != ispeHeight)) {
    error = "HEIF: 文件结构无效 (画布尺寸与 ispe 不符)";
    return false;
  }
  const uint64_t side = std::min(MagickCore::GetMagickResourceLimit(MagickCore::WidthResource),
                                 MagickCore::GetMagickResourceLimit(MagickCore::HeightResource));
  const uint64_t area = MagickCore::GetMagickResourceLimit(MagickCore::AreaResource);
  const uint64_t sizes[][2] = {{ispeWidth, ispeHeight},
                               {prepared.canvasWidth, prepared.canvasHeight},
                               {static_cast<uint64_t>(std::max(0, heif_image_handle_get_width(handle))),
                                static_cast<uint64_t>(std::max(0, heif_image_handle_get_height(handle)))}};
  for (const auto& size : sizes) {
    if (size[0] > side || size[1] > side || size[0] * size[1] > area) {
      error = "HEIF: 图像尺寸超出限制 (" + std::to_string(size[0]) + " x " + std::to_string(size[1]) + ")";
      return false;
    }
  }
  return true;
}

// The chroma format the primary image is coded in (from its, or its first tile's, hvcC), so the
// decoder can be asked for exactly that and convert nothing.
int CodedChromaFormat(std::string_view file, const heif::Container& container) {
  uint32_t item = container.primaryId;
  for (int depth = 0; depth < 2; ++depth) {
    const heif::Item* info = container.FindItem(item);
    if (!info) return -1;
    if (info->type == heif::FourCC("hvc1")) {
      for (const heif::BoxSpan& property : container.PropertiesOf(item)) {
        if (property.type != heif::FourCC("hvcC") || property.size < property.headerSize + 17) continue;
        return static_cast<uint8_t>(file[property.PayloadOffset() + 16]) & 3;
      }
      return -1;
    }
    const std::vector<uint32_t> parts = container.ReferencesFrom(item, heif::FourCC("dimg"));
    if (parts.empty()) return -1;
    item = parts.front();
  }
  return -1;
}

bool HasNclxBox(std::string_view file, const heif::Container& container, uint32_t item) {
  for (const heif::BoxSpan& property : container.PropertiesOf(item)) {
    if (property.type != heif::FourCC("colr")) continue;
    if (property.size < property.headerSize + 4) return true;  // unreadable: assume the worst
    if (file.substr(property.PayloadOffset(), 4) == "nclx") return true;
  }
  return false;
}

bool PlaneDecoderFits(std::string_view file, const heif::Container& container) {
  const heif::Item* primary = container.FindItem(container.primaryId);
  if (!primary) return false;
  std::vector<uint32_t> coded {primary->id};
  if (primary->type == heif::FourCC("grid")) {
    coded = container.ReferencesFrom(primary->id, heif::FourCC("dimg"));
  } else if (primary->type != heif::FourCC("hvc1")) {
    return false;
  }
  if (coded.empty()) return false;
  for (uint32_t id : coded) {
    const heif::Item* item = container.FindItem(id);
    if (!item || item->type != heif::FourCC("hvc1") || HasNclxBox(file, container, id)) return false;
  }
  return true;
}

// Coded item types the installed libheif has a decoder for.
bool LibheifDecodes(uint32_t type) {
  if (type == heif::FourCC("hvc1")) return heif_have_decoder_for_format(heif_compression_HEVC) != 0;
  if (type == heif::FourCC("av01")) return heif_have_decoder_for_format(heif_compression_AV1) != 0;
  if (type == heif::FourCC("jpeg")) return heif_have_decoder_for_format(heif_compression_JPEG) != 0;
  return false;
}

bool Prepare(const std::string& file, PreparedFile& out, std::string& error) {
  heif::Container container;
  heif::GraphLimits limits;
  // A derived image may decode at most what ImageMagick could hold as one image.
  limits.maxPixels = MagickCore::GetMagickResourceLimit(MagickCore::AreaResource);
  if (!heif::ParseContainer(file, container, error) ||
      !heif::CheckItemGraph(file, container, LibheifDecodes, limits, error)) {
    error = "HEIF: 文件结构无效 (" + error + ")";
    return false;
  }
  out.meta = heif::ReadPrimaryMetadata(file, container);
  out.chromaFormat = CodedChromaFormat(file, container);
  out.planeDecoderFits = PlaneDecoderFits(file, container);
  if (!ReadCanvasSize(file, container, out, error)) {
    error = "HEIF: 文件结构无效 (" + error + ")";
    return false;
  }
  out.bytes = file;
  switch (heif::RepairForLibheif(file, container, out.repaired, error)) {
    case heif::RepairOutcome::Unchanged: break;
    case heif::RepairOutcome::Repaired: out.bytes = out.repaired; break;
    case heif::RepairOutcome::Failed:
      error = "HEIF: 无法修复此文件的结构 (" + error + ")";
      return false;
  }
  return true;
}

// Opens the container on the caller's buffer (which must outlive the context).
bool OpenPrimary(std::string_view bytes, ContextPtr& context, HandlePtr& handle, std::string& error) {
  context.reset(heif_context_alloc());
  if (!context) {
    error = "HEIF: 内存不足";
    return false;
  }
  heif_error err = heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr);
  if (err.code != heif_error_Ok) {
    error = HeifText(err);
    return false;
  }
  heif_image_handle* raw = nullptr;
  err = heif_context_get_primary_image_handle(context.get(), &raw);
  if (err.code != heif_error_Ok) {
    error = HeifText(err);
    return false;
  }
  handle.reset(raw);
  return true;
}

void ReadColourProfile(heif_image_handle* handle, HeifMetadata& meta) {
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return;
  meta.icc.resize(heif_image_handle_get_raw_color_profile_size(handle));
  if (meta.icc.empty() || heif_image_handle_get_raw_color_profile(handle, meta.icc.data()).code != heif_error_Ok)
    meta.icc.clear();
}

// libheif may decode grid tiles on threads of its own; observers are only ever called on the
// thread that drives the engine, so reports from elsewhere are dropped.
struct ProgressBridge {
  const HeifProgressFn* fn { nullptr };
  int max { 0 };
  std::thread::id owner { std::this_thread::get_id() };
};

}  // namespace

bool LooksLikeHeif(std::string_view bytes) {
  // The brands of the file-type box, major and compatible. libheif's own test answers "maybe"
  // for mif1 and msf1, the major brand of most phone photos, and reads only the major brand.
  static const char* const kHeifBrands[] = {"mif1", "mif2", "msf1", "heic", "heix", "hevc", "hevx",
                                            "heim", "heis", "hevm", "hevs", "avif", "avis"};
  if (bytes.size() < 16 || bytes.substr(4, 4) != "ftyp") return false;
  const uint32_t declared = BigEndian(bytes, 0, 4);
  const size_t end = declared == 0 ? bytes.size() : std::min<size_t>(declared, bytes.size());
  for (size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {  // the minor version is no brand
    const std::string_view brand = bytes.substr(at, 4);
    for (const char* heif : kHeifBrands) {
      if (brand == heif) return true;
    }
  }
  return false;
}

bool ProbeHeif(const std::string& file, HeifProbe& probe, std::string& error) {
  PreparedFile prepared;
  if (!Prepare(file, prepared, error)) return false;
  ContextPtr context;
  HandlePtr handle;
  if (!OpenPrimary(prepared.bytes, context, handle, error)) return false;
  if (!CheckDeclaredSize(handle.get(), prepared, error)) return false;
  probe.width = static_cast<uint32_t>(heif_image_handle_get_width(handle.get()));
  probe.height = static_cast<uint32_t>(heif_image_handle_get_height(handle.get()));
  probe.alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  probe.bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
  if (probe.width == 0 || probe.height == 0) {
    error = "HEIF: 图像尺寸无效";
    return false;
  }
  return true;
}

namespace {


// Reads planes by the profile (taking it over); false for a matrix the engine cannot convert.
bool ApplyMatrix(heif_color_profile_nclx* raw, YCbCrPlanes& planes) {
  const NclxPtr nclx(raw);
  planes.fullRange = nclx->full_range_flag != 0;
  return MatrixFor(static_cast<int>(nclx->matrix_coefficients), planes.kr, planes.kb);
}

// The matrix planes are read with: the container's profile, else libheif's default (BT.601,
// full range). libheif's own second conversion tagged its planes with nothing, so this is what
// the engine has always read them with.
bool ContainerMatrix(heif_image_handle* handle, YCbCrPlanes& planes) {
  heif_color_profile_nclx* raw = nullptr;
  if (heif_image_handle_get_nclx_color_profile(handle, &raw).code != heif_error_Ok) raw = nullptr;
  return raw ? ApplyMatrix(raw, planes) : true;
}

// The planes of an 8-bit Y'CbCr or gray decode with a matrix we convert ourselves; false when
// the decode has another layout (the caller then asks libheif for RGB).
bool YCbCrPlanesOf(heif_image* image, heif_image_handle* handle, YCbCrPlanes& planes) {
  const heif_colorspace space = heif_image_get_colorspace(image);
  const heif_chroma chroma = heif_image_get_chroma_format(image);
  if (heif_image_get_bits_per_pixel_range(image, heif_channel_Y) != 8) return false;
  planes.width = heif_image_get_width(image, heif_channel_Y);
  planes.height = heif_image_get_height(image, heif_channel_Y);
  planes.y = heif_image_get_plane_readonly(image, heif_channel_Y, &planes.yStride);
  if (space == heif_colorspace_monochrome) return planes.y != nullptr;
  if (space != heif_colorspace_YCbCr) return false;
  switch (chroma) {
    case heif_chroma_420: planes.chromaShiftX = 1; planes.chromaShiftY = 1; break;
    case heif_chroma_422: planes.chromaShiftX = 1; planes.chromaShiftY = 0; break;
    case heif_chroma_444: planes.chromaShiftX = 0; planes.chromaShiftY = 0; break;
    default: return false;
  }
  int crStride = 0;
  planes.cb = heif_image_get_plane_readonly(image, heif_channel_Cb, &planes.cStride);
  planes.cr = heif_image_get_plane_readonly(image, heif_channel_Cr, &crStride);
  if (!planes.y || !planes.cb || !planes.cr || crStride != planes.cStride ||
      heif_image_get_bits_per_pixel_range(image, heif_channel_Cb) != 8)
    return false;
  // The image's own profile first, then the container's.
  heif_color_profile_nclx* raw = nullptr;
  if (heif_image_get_nclx_color_profile(image, &raw).code != heif_error_Ok) raw = nullptr;
  return raw ? ApplyMatrix(raw, planes) : ContainerMatrix(handle, planes);
}

// Colour planes made from libheif's RGB 4:4:4 picture, in the chroma layout the file was coded
// in. False (and no error) when the picture is not 8-bit RGB 4:4:4 or the matrix is one the
// engine cannot read.
bool PlanesFromRgb444(heif_image* image, heif_image_handle* handle, int chromaFormat, OwnedYCbCr& owned,
                      YCbCrPlanes& planes, std::string& error) {
  if (heif_image_get_colorspace(image) != heif_colorspace_RGB || heif_image_get_chroma_format(image) != heif_chroma_444)
    return false;
  int strides[3] = {0, 0, 0};
  const uint8_t* rgb[3] = {nullptr, nullptr, nullptr};
  const heif_channel channels[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
  YCbCrPlanes made;
  made.width = heif_image_get_width(image, heif_channel_R);
  made.height = heif_image_get_height(image, heif_channel_R);
  for (int c = 0; c < 3; ++c) {
    if (heif_image_get_bits_per_pixel_range(image, channels[c]) != 8 ||
        heif_image_get_width(image, channels[c]) != made.width || heif_image_get_height(image, channels[c]) != made.height)
      return false;
    rgb[c] = heif_image_get_plane_readonly(image, channels[c], &strides[c]);
    if (!rgb[c]) return false;
  }
  made.chromaShiftX = chromaFormat == 3 ? 0 : 1;
  made.chromaShiftY = chromaFormat == 1 ? 1 : 0;
  if (!ContainerMatrix(handle, made)) return false;
  if (!YCbCrFromRgb444(rgb[0], strides[0], rgb[1], strides[1], rgb[2], strides[2], made.width, made.height,
                       made.chromaShiftX, made.chromaShiftY, owned, error))
    return false;
  made.y = owned.y.data();
  made.cb = owned.cb.data();
  made.cr = owned.cr.data();
  made.yStride = owned.yStride;
  made.cStride = owned.cStride;
  planes = made;
  return true;
}

}  // namespace

struct HeifPicture::Owned {
  ~Owned() {
    if (image) heif_image_release(image);
  }
  heif_image* image { nullptr };  // gray planes libheif holds
  OwnedYCbCr planes;              // or colour planes of our own
};

HeifPicture::HeifPicture() = default;
HeifPicture::~HeifPicture() = default;

uint32_t HeifPicture::Width() const {
  return m_haveImage ? static_cast<uint32_t>(m_image.columns()) : static_cast<uint32_t>(m_planes.width);
}

uint32_t HeifPicture::Height() const {
  return m_haveImage ? static_cast<uint32_t>(m_image.rows()) : static_cast<uint32_t>(m_planes.height);
}

bool HeifPicture::TakeImage(Magick::Image& out, std::string& error) {
  if (!m_haveImage) {
    if (!HasPlanes() || !ImportYCbCr(m_planes, m_image, error)) return false;
    m_planes = YCbCrPlanes {};
    m_owned.reset();
    m_haveImage = true;
  }
  out = m_image;
  return true;
}

bool DecodeHeif(std::string& file, HeifPicture& picture, bool keepPlanes, const HeifProgressFn& progress,
                std::string& error) {
  HeifMetadata& meta = picture.meta;
  PreparedFile prepared;
  if (!Prepare(file, prepared, error)) return false;
  meta.exif = std::move(prepared.meta.exif);
  meta.xmp = std::move(prepared.meta.xmp);
  if (prepared.chromaFormat == 1) meta.chromaSampling = "2x2,1x1,1x1";
  if (prepared.chromaFormat == 2) meta.chromaSampling = "2x1,1x1,1x1";

  ImagePtr image;
  YCbCrPlanes planes;
  OwnedYCbCr owned;
  bool direct = false;
  bool alpha = false;
  bool deep = false;
  {
    ContextPtr context;
    HandlePtr handle;
    if (!OpenPrimary(prepared.bytes, context, handle, error)) return false;
    if (!CheckDeclaredSize(handle.get(), prepared, error)) return false;
    ReadColourProfile(handle.get(), meta);
    alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;

    OptionsPtr options(heif_decoding_options_alloc());
    ProgressBridge bridge { &progress, 0 };
    if (progress) {
      options->progress_user_data = &bridge;
      options->start_progress = [](heif_progress_step, int max, void* user) {
        auto* b = static_cast<ProgressBridge*>(user);
        if (std::this_thread::get_id() == b->owner) b->max = max;
      };
      options->on_progress = [](heif_progress_step, int done, void* user) {
        auto* b = static_cast<ProgressBridge*>(user);
        if (b->max <= 0 || std::this_thread::get_id() != b->owner) return;
        try {
          (*b->fn)(done, b->max);
        } catch (...) {
          // Nothing may unwind through libheif's frames; only this report is lost.
        }
      };
    }
    heif_image* raw = nullptr;
    heif_error err { heif_error_Ok, heif_suberror_Unspecified, "" };
    const bool planes8 = !alpha && !deep && prepared.chromaFormat >= 0;
    const bool ownPlanes = planes8 && prepared.chromaFormat > 0 && PlaneDecoderAgreesWithLibheif();
    if (planes8 && !ownPlanes) {
      // The planes as libheif makes them (gray, or colour with a libheif that converts otherwise
      // than the plane decoder): no RGB copy of the picture on our side.
      static const heif_chroma kChroma[] = {heif_chroma_monochrome, heif_chroma_420, heif_chroma_422, heif_chroma_444};
      const heif_chroma chroma = kChroma[prepared.chromaFormat];
      const heif_colorspace space = chroma == heif_chroma_monochrome ? heif_colorspace_monochrome : heif_colorspace_YCbCr;
      err = heif_decode_image(handle.get(), &raw, space, chroma, options.get());
      if (err.code == heif_error_Ok) {
        image.reset(raw);
        direct = YCbCrPlanesOf(image.get(), handle.get(), planes);
        if (!direct) image.reset();
      } else if (err.code == heif_error_Unsupported_feature) {
        // libheif 1.15 cannot hand a monochrome picture over as coded; RGB it can.
        err = heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
      }
    } else if (ownPlanes) {
      // Y'CbCr planes in the coded layout: the direct writers take them as they are, and the
      // colour conversion is done on the way into an image. libheif composes and turns every
      // picture in RGB 4:4:4 whatever is asked for; the engine makes the planes from there.
      if (prepared.planeDecoderFits && !RegisterPlaneDecoder(context.get(), error)) return false;
      err = heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, heif_chroma_444, options.get());
      if (err.code == heif_error_Ok) {
        image.reset(raw);
        error.clear();
        direct = PlanesFromRgb444(image.get(), handle.get(), prepared.chromaFormat, owned, planes, error);
        if (!direct && !error.empty()) return false;
        image.reset();  // the RGB copy: the planes are ours now, or libheif is asked again below
      } else if (err.code == heif_error_Unsupported_feature) {
        err = heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
      }
    }
    if (!direct && !image && err.code == heif_error_Ok) {
      const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                      : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
      err = heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, chroma, options.get());
      if (err.code == heif_error_Ok) image.reset(raw);
    }
    if (err.code != heif_error_Ok) {
      error = HeifText(err);
      return false;
    }
  }
  // The coded file is not needed any more: let it go before the full-size image exists.
  std::string().swap(prepared.repaired);
  std::string().swap(file);

  if (direct && keepPlanes) {
    picture.m_owned = std::make_unique<HeifPicture::Owned>();
    picture.m_owned->image = image.release();
    picture.m_owned->planes = std::move(owned);  // the buffers move, the plane pointers stay good
    picture.m_planes = planes;
  } else if (direct) {
    if (!ImportYCbCr(planes, picture.m_image, error)) return false;
    picture.m_haveImage = true;
  } else {
    int stride = 0;
    InterleavedPixels px;
    px.data = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    px.width = heif_image_get_width(image.get(), heif_channel_interleaved);
    px.height = heif_image_get_height(image.get(), heif_channel_interleaved);
    px.stride = stride;
    px.channels = alpha ? 4 : 3;
    px.bytesPerSample = deep ? 2 : 1;
    px.bitsPerSample = deep ? heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) : 8;
    // libheif 1.15 hands premultiplied colour over as it was coded.
    px.premultiplied = alpha && heif_image_is_premultiplied_alpha(image.get()) != 0;
    if (!px.data) {
      error = "HEIF: 解码结果为空";
      return false;
    }
    if (!ImportPixels(px, picture.m_image, error)) return false;
    picture.m_haveImage = true;
  }
  if (progress) progress(1, 1);
  return true;
}

}  // namespace tkm
