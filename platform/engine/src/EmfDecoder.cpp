/*
 * Recognises EMF data by its header bytes and converts it to SVG text in memory through
 * libemf2svg.
 */
#include "EmfDecoder.h"

#include <emf2svg.h>

#include <cstdlib>

namespace tkm {

// The size check covers the signature at bytes 40 to 43. The explicit length 4 keeps the zero
// bytes, which would otherwise end the string after one character.
bool LooksLikeEmf(const std::string& bytes) {
  return bytes.size() >= 44 && bytes.compare(0, 4, std::string("\x01\0\0\0", 4)) == 0 &&
         bytes.compare(40, 4, " EMF") == 0;
}

bool EmfToSvg(const std::string& emf, std::string& svg, std::string& error) {
  generatorOptions options {};
  options.nameSpace = const_cast<char*>("svg");
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  char* out = nullptr;
  size_t length = 0;
  std::string copy = emf;  // the library takes a mutable buffer
  const int ok = emf2svg(copy.data(), copy.size(), &out, &length, &options);
  if (!ok || !out || length == 0) {
    free(out);
    error = "EMF: 无法转换图元文件";
    return false;
  }
  svg.assign(out, length);
  free(out);
  return true;
}

}  // namespace tkm
