#pragma once
// The output formats the program may name, and how each one is written.

#include <Magick++.h>

#include <string>

namespace tkm {

enum class OutputWriter {
  Magick,   // an ImageMagick coder, through a memory blob
  Mpc,      // ImageMagick's MPC: a header file plus a "<stem>.cache" companion, written by name
  Pdf,      // our own one-page writer (the distribution's policy forbids the PDF coder)
  Svg,      // an SVG document holding the image as PNG data
  Refused,  // cannot be written here; `refusal` says why
};

enum class QualityUse {
  Lossy,    // the user's quality is the encoder's quality
  Deflate,  // PNG family, MIFF, MNG: quality would be read as zlib level and filter
  Tiff,     // lossless LZW whatever the source's compression was
  None,
};

struct OutputFormat {
  const char* name;    // the program's upper-case name
  const char* coder;   // ImageMagick coder
  OutputWriter writer;
  QualityUse quality;
  bool keepsAlpha;  // false: the writer would drop transparency, so the picture is composed first
  const char* refusal;
};

// The format for a program name (case-insensitive), or null when the name is unknown.
const OutputFormat* FindOutputFormat(const std::string& name);

// For a format without transparency: the picture composed onto opaque white, as on paper
// (transparent areas white, half-transparent colours blended), at the image's own depth. An
// image without alpha is left as it is.
void ComposeOntoWhite(Magick::Image& image);

}  // namespace tkm
