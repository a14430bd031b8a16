#pragma once
// Writing through ImageMagick's coders without trusting their blobs: some coders report
// success yet hand back a blob without data (FITS in ImageMagick 6.9.11 deb12u17), so an
// unusable blob is written again through a temporary file that only the coder names.

#include <Magick++.h>

#include <functional>
#include <string>

namespace tkm {

// Asked after each encoding step; true stops the writer (false without a text: the caller
// reports the cancel).
using CancelledFn = std::function<bool()>;

enum class CoderOutput {
  BlobFirst,  // a memory blob; a temporary file only when the blob is unusable
  FileOnly,   // always the temporary file (the fallback, reachable on every build)
};

// Encodes image with the coder set by image.magick() into bytes. The temporary file, when
// one is needed, lives in scratchFolder and is gone on return. False with "Err:..." when the
// coder gives no bytes either way. Exceptions of the coder pass through to the caller.
bool EncodeWithCoder(Magick::Image& image, const std::string& scratchFolder, std::string& bytes, std::string& error,
                     CoderOutput output = CoderOutput::BlobFirst);

// Encodes image with its coder and puts the result under path, replacing it; a partial or
// cancelled result never carries the final name. Through a file, the coder writes a temporary
// file beside path that is then renamed onto it.
bool WriteWithCoder(Magick::Image& image, const std::string& path, const CancelledFn& cancelled, std::string& error,
                    CoderOutput output = CoderOutput::BlobFirst);

}  // namespace tkm
