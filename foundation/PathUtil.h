#pragma once
// Path arithmetic: separators, splitting and composing, the program's own path and folder.
//
// The separator is "/"; "\" is an ordinary file-name character and is never rewritten, so
// PathToBackslashes and PathToSlashes keep the native form as it is. A folder path ends with
// "/", and dropping a trailing separator never turns "/" into "". A leading "//" is kept as it
// stands. A "drive" is the root of the file system that holds the path (the mount point of
// its nearest existing ancestor).

#include "soui/SString.h"

#include <string>

// The path in the native separator form (a no-op: "/" is native, "\" is a name character).
void PathToBackslashes(std::wstring& path);
std::wstring PathToSlashes(const std::wstring& path);

// Removes one trailing "/" (never from "/" itself); returns a copy of the result.
std::wstring PathRemoveTrailingSlash(std::wstring& path);
// Appends "/" when the path is not empty and does not end with one.
void PathAppendSlash(std::wstring& path);
// PathAppendSlash, then PathToBackslashes; an empty path stays empty.
void PathEnsureTrailingSlash(std::wstring& path);
// A copy with one "/" appended, whether or not it already ends with one.
SOUI::SStringW PathAppendBackslash(const SOUI::SStringW& path);

// Lower-cased (simple Unicode case mapping, independent of the process locale), then one
// trailing separator removed.
void PathNormalizeForCompare(std::wstring& path);
std::wstring PathNormalizedCopy(const std::wstring& path);
// True when both normalised forms are non-empty and equal.
bool PathsEqual(const std::wstring& a, const std::wstring& b);

// Splits the full path of a path. drive: the root of its file system, with "/"; folderPart:
// the folders below the drive, ending with "/"; name and ext (with its dot) of the last
// component; lastFolder: the last folder's name; folderPath: drive + folderPart. An existing
// folder is split as a folder (empty name). False (outputs empty) when the full path can't be
// formed.
bool SplitPathParts(const std::wstring& path, std::wstring& drive, std::wstring& folderPart,
                    std::wstring& name, std::wstring& ext, std::wstring& lastFolder,
                    std::wstring& folderPath);

// Everything up to and including the last "/" (one trailing "/" ignored); the output is
// written only on success. Paths shorter than 2 characters or without "/" fail.
bool PathSplitDir(const std::wstring& path, std::wstring& folder);
// Everything after the last "/" (one trailing "/" ignored); cleared first; fails when nothing
// follows or the path has no "/".
bool PathSplitName(const std::wstring& path, std::wstring& name);
// The last component by the shell's strip-path rule ("/a/b/" gives "b/").
std::wstring PathGetFileName(const std::wstring& path);
// The extension with its dot; empty for an empty path, an existing folder, or no extension.
std::wstring PathFindExt(const std::wstring& path);
// The text after the last "." when that dot does not lie before the last "/"; else empty.
std::wstring GetFileExt(const std::wstring& path);
// folderPath + name + newEnding from SplitPathParts; empty when the split fails.
std::wstring PathChangeExt(const std::wstring& path, const std::wstring& newEnding);
// The path itself when it is an existing folder or the root; else its parent with a trailing
// "/"; empty when there is no parent.
std::wstring GetPathDir(const std::wstring& path);
// The shell's remove-file-spec result ("/a/b" → "/a", "/a" → "/"); "/" and "" stay.
std::wstring PathParentDir(const std::wstring& path);

// The lexical full path of a name (relative names joined to the current folder). False for a
// null or empty name, the output then empty.
bool GetFullPath(const wchar_t* name, std::wstring& path);
bool GetFullPathBackslashed(const wchar_t* name, std::wstring& path);

// Operations of PathAppendName.
enum PathAppendOp { kPathPrependText = 0, kPathAppendText = 1, kPathWrapText = 2 };
// Renames the last component around its extension: 0 text + stem, 1 stem + text, 2 text +
// stem + text, joined to the absolute parent folder. False for another operation or a file
// system error, the output then "PathAppendName->" and the message.
bool PathAppendName(const std::wstring& path, const std::wstring& text, int op,
                    std::wstring& result);

// Bounded copy into a buffer of MAX_PATH characters: 0, EINVAL (null) or ERANGE (too long,
// the target then empty).
int CopyMaxPath(wchar_t* target, const wchar_t* source);

// The program's executable; false (output unchanged) when it can't be read.
bool GetModuleFilePath(std::wstring& path);
// The executable's folder with a trailing "/"; false (output unchanged) on failure.
bool GetModuleDir(std::wstring& folder);
// The process's current folder with a trailing "/"; false on failure.
bool GetCurrentDir(std::wstring& folder);
// There is no Windows system folder: always false, the output left empty.
bool GetSystemDir(std::wstring& folder);
