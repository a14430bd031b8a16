/*
 * Maps each libheif object type to the library function that frees it, through one deleter shared
 * by all the unique_ptr aliases below.
 */
#pragma once
// Owning pointers for libheif's objects, so every path out of a function frees them.

#include <libheif/heif.h>

#include <memory>

namespace tkm {

// Overload resolution on the pointer type picks the release call at compile time, so a new alias
// needs its own overload here. unique_ptr skips the deleter when it holds null.
struct LibheifDeleter {
  void operator()(heif_context* c) const { heif_context_free(c); }
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
  void operator()(heif_image* i) const { heif_image_release(i); }
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
  void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};

using ContextPtr = std::unique_ptr<heif_context, LibheifDeleter>;
using HandlePtr = std::unique_ptr<heif_image_handle, LibheifDeleter>;
using ImagePtr = std::unique_ptr<heif_image, LibheifDeleter>;
using OptionsPtr = std::unique_ptr<heif_decoding_options, LibheifDeleter>;
using NclxPtr = std::unique_ptr<heif_color_profile_nclx, LibheifDeleter>;

}  // namespace tkm
