#pragma once
// The conversion settings: output format, density, scaling, quality, where outputs go and how
// many workers convert. A plain value: copies are member by member, texts shared by
// reference count, so a queued task keeps the values it was given.

#include "foundation/ProductName.h"
#include "soui/SString.h"

#include <cstdint>


// Where outputs go; stored as the number in the settings file ("outtype").
enum OutputMode : int32_t {
  kOutputBesideSource = 1,  // beside each source (also any number but kOutputToFolder)
  kOutputToFolder = 2,      // into outputDir
};

struct ImgParam {
  ImgParam();
  ImgParam(const ImgParam&) = default;
  ImgParam& operator=(const ImgParam&) = default;

  void SetOutputDir(const SOUI::SStringW& dir) { outputDir = dir; }
  // The folder outputs go to: outputDir itself when plain is set or no product sub-folder is
  // wanted, else outputDir with "/Qorvapix" appended (one separator between the two).
  SOUI::SStringW GetOutputDir(bool plain) const;

  // The stored numbers are kept as read from the settings file; these give the values that
  // may be used: quality 1..100, resolution 1..200, a density of the choice list else -1,
  // threads 1..2 x hardware threads.
  int32_t EffectiveQuality() const;
  int32_t EffectiveResolution() const;
  int32_t EffectiveDpi() const;
  int32_t EffectiveThreadCount() const;

  SOUI::SStringW format;  // upper-case name of a writable format
  int32_t formatId = 32;
  SOUI::SStringW dpiLabel;
  int32_t dpi = -1;    // -1 keeps the source's density
  int32_t width = -1;  // a fixed target size applies only when width and height are both set
  int32_t height = -1;
  int32_t resolution = 100;  // percent of the source size
  int32_t quality = 100;
  int32_t qualityOption = 0;
  SOUI::SStringW inputDir;
  SOUI::SStringW outputDir;
  int32_t outputMode = kOutputToFolder;  // an OutputMode as stored
  bool WritesToFolder() const { return outputMode == kOutputToFolder; }
  bool productSubfolder = true;
  int32_t threadCount = 0;  // users treat a value below 1 as 1
  bool prepareAfterLoad = true;
};

// The desktop folder, else the home folder; never empty.
SOUI::SStringW DefaultOutputDir();
