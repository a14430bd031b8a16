#pragma once
// The system's special folders in one form: a full path that ends with "/". They come from
// the desktop's XDG folders (see win/shellfolder.h); a folder with no Linux counterpart (the
// Windows folder, program files, favourites, recent items) is an empty text, never a made-up
// path. The application-data folders, the common one included, are the user's data folder.

#include "soui/SString.h"

#include <string>

class CSysSpecialFolder {
 public:
  virtual ~CSysSpecialFolder() = default;

  // The folder of a CSIDL code with a trailing "/"; empty when the system has none.
  static std::wstring GetFolderPath(int csidl);

  static std::wstring GetAppDataFolder();
  static std::wstring GetProgramFilesFolder();
  static std::wstring GetCommonAppDataFolder();
  static std::wstring GetCommonProgramsFolder();
  static std::wstring GetProgramsFolder();
  static std::wstring GetRecentFolder();
  static std::wstring GetCommonDesktopFolder();
  static std::wstring GetDesktopFolder();
  static std::wstring GetDesktopDirectoryFolder();
  static std::wstring GetFavoritesFolder();
  static std::wstring GetFontsFolder();
  static std::wstring GetMusicFolder();
  static std::wstring GetPicturesFolder();
  static std::wstring GetVideoFolder();
  static std::wstring GetDocumentsFolder();
  static std::wstring GetProfileFolder();
  static std::wstring GetWindowsFolder();
  static std::wstring GetStartupFolder();

  // The Downloads folder as the system gives it: no separator appended.
  static std::wstring GetDownloadsFolder();
  // Through the folder-location calls, with a trailing "/".
  static std::wstring GetLocalAppDataFolder();
  // The temporary folder in its long form, with its trailing "/"; empty when it is missing.
  static std::wstring GetTempFolder();
  // The music folder of all users (the user's own here), without a trailing separator.
  static SOUI::SStringW GetCommonMusicFolder();
};
