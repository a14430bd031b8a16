#pragma once
// Where an output goes and under which name. A name is reserved by creating the file
// exclusively, so an output never replaces an existing file, also one that another program
// created a moment earlier, and two workers never pick the same name. Conversions do not
// reserve final names (a kill would leave empty files under them): see PendingOutput.h.
// Paths use "/"; whole paths are kept, whatever their length.

#include "conversion/ImgParam.h"
#include "soui/SString.h"

#include <cstdio>
#include <string>

// The output path for a source before it is made unique: the output folder by folder mode
// (plus the product sub-folder), the source's base name and the lower-cased extension of the
// output format (every PNG variant writes "png").
SOUI::SStringW ComposeOutputPath(const ImgParam& param, const SOUI::SStringW& sourcePath);
// ComposeOutputPath, then the folder is created when createFolder is set and it is missing,
// then the name is made unique and reserved (MakeUniquePath). Empty when no name could be
// reserved; failure (when given) then holds the text of the task's error.
SOUI::SStringW ReserveOutputPath(const ImgParam& param, const SOUI::SStringW& sourcePath, bool createFolder,
                                 std::wstring* failure = nullptr);

// The first free one of path, name(1).ext, name(2).ext, ..., reserved as an empty file under
// the naming lock. A name is never handed out unreserved (another worker could take it too):
// when a candidate cannot be created for another reason than "exists" (too many open files,
// no room, no right, a name too long), the result is empty and errno says why. The second
// argument is not used.
SOUI::SStringW MakeUniquePath(const SOUI::SStringW& path, const SOUI::SStringW& unused);
// The twin over standard strings with its own lock: path, then name(1).ext, name(2).ext, ...;
// a path without extension gives name(1), name(2), ... Empty as MakeUniquePath is.
std::wstring MakeUniquePathW(const std::wstring& path);
// folder/name.ext, else folder/name_format_1.ext, ..._2.ext, created exclusively; empty
// when no candidate could be created.
SOUI::SStringW CreateUniqueFile(const SOUI::SStringW& folder, const SOUI::SStringW& name,
                                const SOUI::SStringW& ext);

// Up to and including the last "/"; the whole path when it has none.
SOUI::SStringW PathGetDir(const SOUI::SStringW& path);
// The last component cut at its last "."; empty when the path has no "/".
SOUI::SStringW PathGetBaseName(const SOUI::SStringW& path);
// The last component (the whole text when there is no "/") cut at its last ".".
std::wstring PathGetBaseNameW(const std::wstring& path);
// The text after the last "." of the last component; empty when it has none.
SOUI::SStringW PathGetExtension(const SOUI::SStringW& path);

// fopen of a wide path with an 8-bit form of the mode; nullptr on failure.
FILE* OpenFileWithMode(const std::wstring& path, const std::wstring& mode);
