#include "HeifDecoder.h"

#include "HeifContainer.h"
#include "PixelImport.h"

#include <libheif/heif.h>

#include <memory>

namespace tkm {
namespace {

struct ContextDeleter { void operator()(heif_context* c) const { heif_context_free(c); } };
struct HandleDeleter { void operator()(heif_image_handle* h) const { heif_image_handle_release(h); } };
struct ImageDeleter { void operator()(heif_image* i) const { heif_image_release(i); } };
struct OptionsDeleter { void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); } };

using ContextPtr = std::unique_ptr<heif_context, ContextDeleter>;
using HandlePtr = std::unique_ptr<heif_image_handle, HandleDeleter>;
using ImagePtr = std::unique_ptr<heif_image, ImageDeleter>;

std::string HeifText(const heif_error& err) {
  return std::string("HEIF: ") + (err.message && *err.message ? err.message : "解码失败");
}

// The file as libheif 1.15 can read it, and the primary image's metadata as the container
// says (libheif 1.15 refuses, or misses, metadata that describes several items).
struct PreparedFile {
  std::string repaired;   // empty when the file needs no repair
  std::string_view bytes;
  heif::PrimaryMetadata meta;
};

bool Prepare(const std::string& file, PreparedFile& out, std::string& error) {
  heif::Container container;
  if (!heif::ParseContainer(file, container, error)) {
    error = "HEIF: 文件结构无效 (" + error + ")";
    return false;
  }
  out.meta = heif::ReadPrimaryMetadata(file, container);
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

struct ProgressBridge {
  const HeifProgressFn* fn { nullptr };
  int max { 0 };
};

}  // namespace

bool LooksLikeHeif(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(4, 4) != "ftyp") return false;
  const heif_filetype_result kind =
      heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(std::min<size_t>(bytes.size(), 64)));
  return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

bool ProbeHeif(const std::string& file, HeifProbe& probe, std::string& error) {
  PreparedFile prepared;
  if (!Prepare(file, prepared, error)) return false;
  ContextPtr context;
  HandlePtr handle;
  if (!OpenPrimary(prepared.bytes, context, handle, error)) return false;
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

bool DecodeHeif(const std::string& file, Magick::Image& out, HeifMetadata& meta,
                const HeifProgressFn& progress, std::string& error) {
  PreparedFile prepared;
  if (!Prepare(file, prepared, error)) return false;
  meta.exif = std::move(prepared.meta.exif);
  meta.xmp = std::move(prepared.meta.xmp);
  ContextPtr context;
  HandlePtr handle;
  if (!OpenPrimary(prepared.bytes, context, handle, error)) return false;
  ReadColourProfile(handle.get(), meta);

  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
  const bool deep = bits > 8;
  const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);

  std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
  ProgressBridge bridge { &progress, 0 };
  if (progress) {
    options->progress_user_data = &bridge;
    options->start_progress = [](heif_progress_step, int max, void* user) {
      static_cast<ProgressBridge*>(user)->max = max;
    };
    options->on_progress = [](heif_progress_step, int done, void* user) {
      auto* b = static_cast<ProgressBridge*>(user);
      if (b->max > 0) (*b->fn)(done, b->max);
    };
  }
  heif_image* raw = nullptr;
  const heif_error err = heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, chroma, options.get());
  if (err.code != heif_error_Ok) {
    error = HeifText(err);
    return false;
  }
  ImagePtr image(raw);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  InterleavedPixels px;
  px.data = plane;
  px.width = heif_image_get_width(image.get(), heif_channel_interleaved);
  px.height = heif_image_get_height(image.get(), heif_channel_interleaved);
  px.stride = stride;
  px.channels = alpha ? 4 : 3;
  px.bytesPerSample = deep ? 2 : 1;
  px.bitsPerSample = deep ? heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) : 8;
  if (!plane) {
    error = "HEIF: 解码结果为空";
    return false;
  }
  if (!ImportPixels(px, out, error)) return false;
  if (progress) progress(1, 1);
  return true;
}

}  // namespace tkm
