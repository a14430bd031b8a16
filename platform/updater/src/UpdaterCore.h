#pragma once
// The updater's work, apart from its window: read the five pairs, fetch the package the
// server names for the installed version over https, check its signature against the public
// key of the settings, and replace the program's files only when the signature holds and the
// program folder is writable by the user. Any other outcome changes nothing.

#include <string>
#include <vector>

namespace tkup {

struct UpdaterArgs {
  std::string appFile;      // /appfile: the program, absolute
  std::string overseas;     // /oversea
  long parentPid = 0;       // /ppid: waited for before files are replaced
  std::string baseUrl;      // /urlbasemain
  std::string versionInfo;  // /verinfo: the installed version
};

// argv[1..]: "/name=value", one pair per argument, names without regard to case. False
// (with the reason) when a pair is missing or malformed.
bool ParseArgs(int argc, const char* const* argv, UpdaterArgs& args, std::string& error);

// "<program folder>/updater.ini", section [updater].
struct UpdaterSettings {
  std::string publicKeyFile;  // PublicKeyFile: PEM, relative to the program folder or absolute
  std::string caFile;         // CaFile: trusted CAs for the downloads (empty: the system's)
  std::string downloadPage;   // DownloadPage: where the user can download by hand
};
UpdaterSettings LoadSettings(const std::string& programFolder);

// The version information's package, as the server answers "update/latest?verinfo=...":
// lines "package=<https address>" and "signature=<base64 of the package's signature>".
struct PackageInfo {
  std::string packageUrl;
  std::string signature;  // decoded
};
bool ParsePackageInfo(const std::string& text, PackageInfo& info);
std::string PackageInfoUrl(const std::string& baseUrl, const std::string& versionInfo);

// SHA-256 signature (RSA or EC; Ed25519 signs the data itself) under the PEM public key.
bool VerifySignature(const std::string& data, const std::string& signature, const std::string& publicKeyPem);

// https only, peer verified, no redirects, bounded size and time.
bool Download(const std::string& url, const std::string& caFile, std::string& body, std::string& error);

// ApplyFailed: nothing changed (what was moved is back); PartlyApplied: some replaced files
// could not be put back (notRestored names them).
enum class Outcome {
  Updated, NothingNewer, NoKey, NotWritable, DownloadFailed, BadSignature, BadPackage, OlderPackage, ApplyFailed,
  PartlyApplied
};

struct Result {
  Outcome outcome = Outcome::ApplyFailed;
  std::string detail;
  std::vector<std::string> replaced;     // relative paths
  std::vector<std::string> notRestored;  // relative paths
  std::string packageVersion;
};

// The member of a package that names its version (one line, "3.6.8"); it is not installed.
inline constexpr const char* kVersionMember = "tkup.version";

// Compares dotted version numbers ("3.6.7", "v3.6.10"): -1, 0 or 1; valid is false (and the
// answer 0) when either is not one.
int CompareVersionTexts(const std::string& a, const std::string& b, bool& valid);

// Checks the signed package (a tar archive): regular files and folders only, no path leaving
// the folder, a version not older than the installed one. Writes each file beside its target,
// waits for waitForPid, then moves the old files aside and the new ones into place; on any
// failure it puts back what it moved. Nothing is left beside the files afterwards.
Result ApplyPackage(const std::string& package, const std::string& programFolder, long waitForPid,
                    const std::string& installedVersion);

Result RunUpdate(const UpdaterArgs& args, const UpdaterSettings& settings);

// What the window tells the user.
std::string OutcomeText(const Result& result, const UpdaterSettings& settings, const UpdaterArgs& args);

}  // namespace tkup
