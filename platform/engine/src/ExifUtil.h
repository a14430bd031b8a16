#pragma once
// Reading and rewriting the orientation tag of an Exif block in place. The block may start with
// "Exif\0\0" (as in JPEG) or directly with the TIFF header. Every offset is bounds-checked.

#include <string>

namespace tkm {

// 1..8, or 0 when the block has no (valid) orientation tag.
int ReadExifOrientation(const std::string& exif);
// Sets the orientation tag of IFD0 to 1 ("normal") when there is one. False when the block is
// malformed; a block without the tag is left as it is and counts as success.
bool SetExifOrientationNormal(std::string& exif);
// The block as the JPEG and PNG writers want it: "Exif\0\0" followed by the TIFF header.
std::string ExifWithHeader(const std::string& exif);

}  // namespace tkm
