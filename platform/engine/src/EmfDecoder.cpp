#include "EmfDecoder.h"

#include <dlfcn.h>
#include <emf2svg.h>

#include <cstdlib>
#include <mutex>

namespace tkm {
namespace {

using Emf2SvgFn = decltype(&emf2svg);

// libemf2svg brings libuemf, which exports WMF names of its own (wmf_free, ...). Loaded into the
// global scope, those would take the place of libwmflite's when ImageMagick's WMF coder loads it,
// and every WMF would crash. Opened local, its symbols bind nobody else's calls.
Emf2SvgFn LoadEmf2Svg(std::string& error) {
  static std::once_flag once;
  static Emf2SvgFn fn = nullptr;
  static std::string loadError;
  std::call_once(once, [] {
    void* library = dlopen("libemf2svg.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library) fn = reinterpret_cast<Emf2SvgFn>(dlsym(library, "emf2svg"));
    if (!fn) {
      const char* text = dlerror();
      loadError = std::string("EMF: 无法加载 libemf2svg") + (text ? std::string(" (") + text + ")" : "");
    }
  });
  if (!fn) error = loadError;
  return fn;
}

}  // namespace

// The size check covers the signature at bytes 40 to 43. The explicit length 4 keeps the zero
// bytes, which would otherwise end the string after one character.
bool LooksLikeEmf(const std::string& bytes) {
  return bytes.size() >= 44 && bytes.compare(0, 4, std::string("\x01\0\0\0", 4)) == 0 &&
         bytes.compare(40, 4, " EMF") == 0;
}

bool EmfToSvg(const std::string& emf, std::string& svg, std::string& error) {
  const Emf2SvgFn convert = LoadEmf2Svg(error);
  if (!convert) return false;
  generatorOptions options {};
  options.nameSpace = const_cast<char*>("svg");
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  char* out = nullptr;
  size_t length = 0;
  std::string copy = emf;  // the library takes a mutable buffer
  const int ok = convert(copy.data(), copy.size(), &out, &length, &options);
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
