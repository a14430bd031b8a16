#include "HeifDecoder.h"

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

// Opens the container on the caller's buffer (which must outlive the context).
bool OpenPrimary(const std::string& bytes, ContextPtr& context, HandlePtr& handle, std::string& error) {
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

void ReadMetadata(heif_image_handle* handle, HeifMetadata& meta) {
  if (heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_prof ||
      heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_rICC) {
    meta.icc.resize(heif_image_handle_get_raw_color_profile_size(handle));
    if (meta.icc.empty() || heif_image_handle_get_raw_color_profile(handle, meta.icc.data()).code != heif_error_Ok)
      meta.icc.clear();
  }
  heif_item_id ids[16];
  const int count = heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids, 16);
  for (int i = 0; i < count; ++i) {
    const std::string type = heif_image_handle_get_metadata_type(handle, ids[i]);
    const std::string content = heif_image_handle_get_metadata_content_type(handle, ids[i]);
    std::string data(heif_image_handle_get_metadata_size(handle, ids[i]), '\0');
    if (data.empty() || heif_image_handle_get_metadata(handle, ids[i], data.data()).code != heif_error_Ok) continue;
    if (type == "Exif" && meta.exif.empty() && data.size() > 4) {
      // The item starts with the offset of the TIFF header behind a 4-byte field.
      const uint32_t skip = (static_cast<uint8_t>(data[0]) << 24) | (static_cast<uint8_t>(data[1]) << 16) |
                            (static_cast<uint8_t>(data[2]) << 8) | static_cast<uint8_t>(data[3]);
      if (skip <= data.size() - 4) meta.exif = data.substr(4 + skip);
    } else if (type == "mime" && content == "application/rdf+xml" && meta.xmp.empty()) {
      meta.xmp = data;
    }
  }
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

bool ProbeHeif(const std::string& bytes, HeifProbe& probe, std::string& error) {
  ContextPtr context;
  HandlePtr handle;
  if (!OpenPrimary(bytes, context, handle, error)) return false;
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

bool DecodeHeif(const std::string& bytes, Magick::Image& out, HeifMetadata& meta,
                const HeifProgressFn& progress, std::string& error) {
  ContextPtr context;
  HandlePtr handle;
  if (!OpenPrimary(bytes, context, handle, error)) return false;
  ReadMetadata(handle.get(), meta);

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
