#pragma once
// The conversion engine's exported interface: the engine object, its image record and the
// progress observer it reports to. Shared by the engine (which implements IImgConvert) and the
// program (which implements IMonitorProgress), so both sides see one layout.
//
// Texts crossing this interface are UTF-8. The virtual operations keep fixed slot numbers; the
// classes have no virtual destructor slot where a slot number matters (IImgConvert), because
// the engine object is freed by ReleaseImgConvert, never by delete.

#include <cstddef>
#include <cstdint>

#if defined(TKM_ENGINE_BUILD)
#define TKM_ENGINE_API extern "C" __attribute__((visibility("default")))
#else
#define TKM_ENGINE_API extern "C"
#endif

// What the engine knows of an image (after ProbeImage, or of the loaded image).
struct ImgInfo {
  char path[2000];         // UTF-8, NUL-terminated, cut at a character boundary
  char format[32];         // the decoder's name ("HEIC", "JPEG", ...), NUL-terminated
  uint32_t depth;          // bits per channel
  uint32_t channels;       // colour channels plus alpha
  uint32_t orientation;    // EXIF orientation of the source (1 = normal, 0 = none)
  uint32_t frames;         // frames or pages the source declares (1 when unknown)
  uint32_t reserved0;
  uint32_t fileSize;       // bytes; files above 4 GiB report 0xFFFFFFFF
  uint32_t width;          // pixels, as LoadImage delivers the image (upright)
  uint32_t height;
  float densityX;          // pixels per inch; 0 when the source has none
  float densityY;
  uint32_t hasAlpha;
  uint8_t failed;          // nonzero when the probe failed
  uint8_t reserved1[3];
};
static_assert(sizeof(ImgInfo) == 2080, "ImgInfo is a fixed 2080-byte record");
static_assert(offsetof(ImgInfo, fileSize) == 2052);
static_assert(offsetof(ImgInfo, width) == 2056);
static_assert(offsetof(ImgInfo, height) == 2060);
static_assert(offsetof(ImgInfo, failed) == 2076);

// The observer the engine reports progress to, one per stage. Called on the thread that drives
// the engine object.
class IMonitorProgress {
 public:
  virtual ~IMonitorProgress() = default;
  // tag: the operation ("Load/Image", "Resize/Image", "Dither/Image", "Save/Image").
  virtual bool OnProgress(const char* tag, int32_t done, int32_t total) = 0;
  virtual int32_t GetStage() { return -1; }
  virtual bool IsCancelled() = 0;
};

// One engine object: load one image, transform it, save it. Used on one thread at a time.
// Every bool result means success; on failure GetLastErrorText says why.
class IImgConvert {
 public:
  virtual const char* GetEngineVersion() = 0;                                    // 0
  virtual bool IsImageLoaded() = 0;                                              // 1
  // The observer must outlive the engine object (or be removed first).
  virtual void SetProgressMonitor(int32_t stage, IMonitorProgress* monitor) = 0;  // 2
  virtual void RemoveProgressMonitors() = 0;                                     // 3
  // Makes the loaded image ready for encoding (upright, orientation tag "normal").
  virtual bool PrepareLoadedImage() = 0;                                         // 4
  virtual const char* GetOutputFormat() = 0;                                     // 5
  // A catalogue name in upper case ("JPG", "PNG24", ...).
  virtual bool SetOutputFormat(const char* format) = 0;                          // 6
  virtual int32_t GetQuality() = 0;                                              // 7
  virtual double GetDensity() = 0;                                               // 8
  virtual void UnloadImage() = 0;                                                // 9
  // Decodes the primary image (first frame) of a file.
  virtual bool LoadImage(const char* path) = 0;                                  // 10
  // Fills info without decoding the pixels; frame and flags are reserved (pass 0). The outcome
  // is info->failed.
  virtual void ProbeImage(ImgInfo* info, const char* path, int32_t frame, int32_t flags) = 0;  // 11
  // Writes exactly path (replacing the empty file reserved there).
  virtual bool SaveImage(const char* path) = 0;                                  // 12
  // quality 1..100 (clamped); option is reserved (0).
  virtual bool SetQuality(int32_t quality, const char* format, int32_t option) = 0;  // 13
  // Exactly width x height; 0 is taken as 1.
  virtual bool ResizeImage(uint32_t width, uint32_t height) = 0;                 // 14
  // unit 1: pixels per inch, 2: pixels per centimetre; dpi <= 0 leaves the density alone.
  virtual bool SetDensity(double dpi, int32_t unit) = 0;                         // 15
  // The loaded image's record, owned by the engine object; valid until the next call.
  virtual const ImgInfo* GetImageInfo() = 0;                                     // 16
  // "" until something failed; never null; owned by the engine object.
  virtual const char* GetLastErrorText() = 0;                                    // 17

 protected:
  ~IImgConvert() = default;
};

// programDir: the program's folder; workDir: the engine's work folder (temporary files
// "magick-*" go there); errorLogPath: the error log file. Call once before any engine object.
TKM_ENGINE_API bool OnInitMagick(const char* programDir, const char* workDir,
                                 const char* errorLogPath);
// After a batch: drops cached state; the engine stays usable.
TKM_ENGINE_API void OnOverMagick();
TKM_ENGINE_API IImgConvert* CrceateImgConvert();
TKM_ENGINE_API void ReleaseImgConvert(IImgConvert* engine);
