#pragma once
// Special folders, answered from the XDG base and user folders of the desktop.
//
// The user folders (desktop, documents, music, pictures, videos, downloads, templates) come
// from $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), lines like
// XDG_DESKTOP_DIR="$HOME/Desktop"; a variable of the same name in the environment wins; a
// folder the file does not name is $HOME/Desktop, $HOME/Documents, ... The application data
// folders, roaming, local and common alike, are $XDG_DATA_HOME (default ~/.local/share),
// per user: a machine-wide writable folder would let one user tamper with another's files.
// The "all users" folders are the user's own (desktop, music, pictures, videos). Folders
// with no Linux counterpart (Windows, system, program files, favourites, recent items)
// fail: the calls answer FALSE or E_FAIL and never make up a path.
//
//   CSIDL                               folder
//   DESKTOP, DESKTOPDIRECTORY,
//   COMMON_DESKTOPDIRECTORY             XDG_DESKTOP_DIR
//   PERSONAL, COMMON_DOCUMENTS          XDG_DOCUMENTS_DIR
//   MYMUSIC, COMMON_MUSIC               XDG_MUSIC_DIR
//   MYPICTURES, COMMON_PICTURES         XDG_PICTURES_DIR
//   MYVIDEO, COMMON_VIDEO               XDG_VIDEOS_DIR
//   TEMPLATES                           XDG_TEMPLATES_DIR
//   APPDATA, LOCAL_APPDATA,
//   COMMON_APPDATA                      $XDG_DATA_HOME
//   PROFILE                             $HOME
//   FONTS                               $XDG_DATA_HOME/fonts (the user's font folder)
//   PROGRAMS                            $XDG_DATA_HOME/applications (the menu entries)
//   COMMON_PROGRAMS                     /usr/share/applications
//   STARTUP                             $XDG_CONFIG_HOME/autostart
//   FOLDERID_Downloads (known folder)   XDG_DOWNLOAD_DIR
//
// Paths come without a trailing "/", as on Windows. Nothing is created unless asked
// (create flag, CSIDL_FLAG_CREATE, KF_FLAG_CREATE).

#include "win/error.h"
#include "win/types.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_RECENT 0x0008
#define CSIDL_STARTMENU 0x000b
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_STARTUP 0x0018
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_FAVORITES 0x001f
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_PROGRAM_FILESX86 0x002a
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_COMMON_MUSIC 0x0035
#define CSIDL_COMMON_PICTURES 0x0036
#define CSIDL_COMMON_VIDEO 0x0037
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

typedef struct _SHITEMID {
  USHORT cb;
  BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

typedef GUID KNOWNFOLDERID;
typedef const KNOWNFOLDERID& REFKNOWNFOLDERID;
extern const KNOWNFOLDERID FOLDERID_Downloads;  // {374DE290-123F-4565-9164-39C4925E467B}
extern const KNOWNFOLDERID FOLDERID_Desktop;    // {B4BFCC3A-DB2C-424C-B029-7FE99A87C641}
extern const KNOWNFOLDERID FOLDERID_Documents;  // {FDD39AD0-238F-46AF-ADB4-6C85480369C7}
extern const KNOWNFOLDERID FOLDERID_Pictures;   // {33E28130-4E1E-4676-835A-98395C3BC3BB}
extern const KNOWNFOLDERID FOLDERID_Music;      // {4BD8D571-6D19-48D3-BE97-422220080E43}
extern const KNOWNFOLDERID FOLDERID_Videos;     // {18989B1D-99B5-455B-841C-AB7C74E4DDFC}
extern const KNOWNFOLDERID FOLDERID_RoamingAppData;  // {3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}
extern const KNOWNFOLDERID FOLDERID_LocalAppData;    // {F1B32785-6FBA-4FCF-9D55-7B8E7F157091}
extern const KNOWNFOLDERID FOLDERID_ProgramData;     // {62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}
#define KF_FLAG_DEFAULT 0x00000000u
#define KF_FLAG_CREATE 0x00008000u

// The folder into path (MAX_PATH characters). FALSE when the folder has no counterpart here or
// does not fit; with create set the folder (and its parents) is made when missing.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
// S_OK; E_INVALIDARG for an unknown or unmapped CSIDL (a made-up path is never given);
// E_FAIL when a creation failed. CSIDL_FLAG_CREATE in csidl creates the folder.
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);

// Item lists hold the folder's path; free them with ILFree or CoTaskMemFree.
HRESULT SHGetFolderLocation(HWND owner, int csidl, HANDLE token, DWORD reserved,
                            PIDLIST_ABSOLUTE* list);
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* list);
// The path of an item list into path (MAX_PATH characters); FALSE for NULL or a list that
// holds no path.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);
void ILFree(PIDLIST_ABSOLUTE list);

// The known folders listed above; *path is allocated with CoTaskMemAlloc and must be freed
// with CoTaskMemFree (also on failure, when it is NULL). E_INVALIDARG for an unknown folder.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);

// The COM task allocator (malloc/free); the OLE area shares these definitions.
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);
