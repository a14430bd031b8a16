// The updater: its pairs, the signature check, and a package that changes the program folder
// only when its signature holds (served over https by the loopback server).
#include "UpdaterCore.h"

#include "support/HttpTestServer.h"
#include "support/TempDir.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using qpxtest::HttpReply;
using qpxtest::HttpTestServer;
using qpxtest::TempDir;

namespace {

// A tar archive of the given members: type '0' file, '5' folder, '2' symbolic link.
struct TarMember {
  std::string name;
  char type;
  // Holds the contents for a file and the target for a symbolic link. MakeTar ignores it for a
  // folder.
  std::string data;
};

// Lays each member out as a 512-byte header block, followed for a file by its data padded to whole
// blocks. No path is checked or cleaned here, so tests can build archives with "../" or absolute
// names.
std::string MakeTar(const std::vector<TarMember>& members) {
  std::string out;
  for (const TarMember& m : members) {
    char h[512] = {};
    std::strncpy(h, m.name.c_str(), 100);
    // Numbers in a tar header are octal text. "%07o" gives seven digits and a NUL, which fill the
    // 8-byte field exactly.
    std::snprintf(h + 100, 8, "%07o", m.type == '5' ? 0755 : 0644);
    std::snprintf(h + 108, 8, "%07o", 0);
    std::snprintf(h + 116, 8, "%07o", 0);
    // The size tells a reader how many data blocks to skip, so it is 0 for links and folders,
    // which have none. The 11 bytes of "new program" become 00000000013.
    std::snprintf(h + 124, 12, "%011o", m.type == '0' ? static_cast<unsigned>(m.data.size()) : 0u);
    std::snprintf(h + 136, 12, "%011o", 0);
    h[156] = m.type;
    if (m.type == '2') std::strncpy(h + 157, m.data.c_str(), 100);
    // The magic takes six bytes because its NUL belongs to it. The version "00" after it has no
    // NUL.
    std::memcpy(h + 257, "ustar", 6);
    std::memcpy(h + 263, "00", 2);
    // The checksum is the sum of all header bytes with its own field counted as eight spaces. The
    // other fields must therefore be filled in before this step, and nothing may change after it.
    std::memset(h + 148, ' ', 8);
    unsigned sum = 0;
    // Reading the bytes as unsigned keeps UTF-8 names from adding negative values.
    for (unsigned char c : h) sum += c;
    // Writes six octal digits and a NUL. The eighth byte keeps the space set above.
    std::snprintf(h + 148, 8, "%06o", sum);
    out.append(h, 512);
    if (m.type == '0') {
      out += m.data;
      // 11 bytes of data get 501 bytes of padding. The outer % 512 turns a full 512 into 0, so
      // data that ends on a block boundary, or is empty, gets none.
      out.append((512 - m.data.size() % 512) % 512, '\0');
    }
  }
  // Two zero blocks mark the end of the archive.
  out.append(1024, '\0');
  return out;
}

// A package that names its version, as the updater requires.
std::string Package(std::vector<TarMember> members, const std::string& version = "3.6.8") {
  // The version goes in last, after the members under test. The vector is a copy, so the caller's
  // list does not grow.
  members.push_back({tkup::kVersionMember, '0', version + "\n"});
  return MakeTar(members);
}

// The names of a folder tree, relative, with the staging names the updater uses.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> names;
  // rfind with position 0 can match only at the start of the name, so this is a prefix test.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename().string().rfind(".tkup-", 0) == 0) names.push_back(entry.path().string());
  return names;
}

// A fresh key pair for one test. The object owns the key and frees it when it ends, so it must not
// be copied.
struct Key {
  EVP_PKEY* key = nullptr;
  explicit Key(const char* type, const char* param = nullptr) {
    // The variadic arguments depend on the type: "EC" needs a curve name, while "ED25519" takes
    // none. If generation fails, key stays null.
    key = param ? EVP_PKEY_Q_keygen(nullptr, nullptr, type, param) : EVP_PKEY_Q_keygen(nullptr, nullptr, type);
  }
  ~Key() { EVP_PKEY_free(key); }
  std::string PublicPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // The bytes belong to the BIO, so they are copied out before it is freed.
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    return pem;
  }
  std::string Sign(const std::string& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool edwards = EVP_PKEY_base_id(key) == EVP_PKEY_ED25519;
    // Ed25519 does its own hashing and accepts no digest, so null is passed for it. An EC key
    // signs a SHA-256 digest.
    EVP_DigestSignInit(ctx, nullptr, edwards ? nullptr : EVP_sha256(), nullptr, key);
    size_t size = 0;
    // With a null buffer the call only reports the largest size the signature may have.
    EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    std::string sig(size, '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                   reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // An EC signature is DER encoded and can be shorter than that maximum. The second call has put
    // the real length in size, and bytes left beyond it would become part of the signature.
    sig.resize(size);
    EVP_MD_CTX_free(ctx);
    return sig;
  }
};

std::string Base64(const std::string& data) {
  // EVP_EncodeBlock writes four characters for every three bytes begun, then a NUL. A 64-byte
  // Ed25519 signature needs 4 * 22 + 1 = 89 bytes, and the returned 88 leaves out the NUL, which
  // the resize drops.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Every file below a folder with its contents.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // Keyed by relative path, so two snapshots of one folder compare with ==. Folders are entered
  // too, which makes an added or removed empty folder show up as a difference.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string rel = std::filesystem::relative(entry.path(), folder).string();
    files[rel] = entry.is_regular_file() ? qpxtest::ReadFileBytes(entry.path().string()) : "<dir>";
  }
  return files;
}

// The second case shows that neither the order of the pairs nor the case of their names matters.
// The refused ones have a missing pair, a relative program path, a number with trailing text, and
// a name without "=".
TEST(UpdaterArgsTest, ReadsTheFivePairsOneArgumentEach) {
  struct Case {
    std::vector<const char*> argv;
    bool ok;
  } cases[] = {
      {{"TkUp", "/appfile=/opt/q/Prog", "/oversea=0", "/ppid=42", "/urlbasemain=https://b/x y", "/verinfo=3.6.7"}, true},
      {{"TkUp", "/VERINFO=1", "/urlbasemain=b", "/PPID=1", "/oversea=0", "/AppFile=/p"}, true},
      {{"TkUp", "/appfile=/p", "/oversea=0", "/urlbasemain=b", "/verinfo=v"}, false},           // no /ppid
      {{"TkUp", "/appfile=p", "/oversea=0", "/ppid=1", "/urlbasemain=b", "/verinfo=v"}, false},  // relative
      {{"TkUp", "/appfile=/p", "/oversea=0", "/ppid=1x", "/urlbasemain=b", "/verinfo=v"}, false},
      {{"TkUp", "/appfile=/p", "/oversea=0", "/ppid=1", "/urlbasemain=b", "/verinfo"}, false},
  };
  for (const Case& c : cases) {
    tkup::UpdaterArgs args;
    std::string error;
    EXPECT_EQ(tkup::ParseArgs(static_cast<int>(c.argv.size()), c.argv.data(), args, error), c.ok) << c.argv[1] << error;
  }
  tkup::UpdaterArgs args;
  std::string error;
  // The quote and the space must come through unchanged: a value is everything after the "=" of
  // its argument.
  const char* argv[] = {"TkUp", "/appfile=/opt/q/Prog", "/oversea=0", "/ppid=42", "/urlbasemain=https://b/x\" y",
                        "/verinfo=3.6.7"};
  ASSERT_TRUE(tkup::ParseArgs(6, argv, args, error));
  EXPECT_EQ(args.appFile, "/opt/q/Prog");
  EXPECT_EQ(args.parentPid, 42);
  EXPECT_EQ(args.baseUrl, "https://b/x\" y");
  EXPECT_EQ(args.versionInfo, "3.6.7");
}

TEST(UpdaterSignatureTest, HoldsOnlyForTheSignedBytesUnderTheirKey) {
  for (const char* type : {"ED25519", "EC"}) {
    SCOPED_TRACE(type);
    // Only the EC key takes a curve. The other key stays Ed25519 in both rounds, so in the EC
    // round it differs in type as well.
    Key key(type, std::strcmp(type, "EC") == 0 ? "P-256" : nullptr);
    Key other("ED25519");
    ASSERT_NE(key.key, nullptr);
    const std::string data = "package bytes";
    const std::string sig = key.Sign(data);
    EXPECT_TRUE(tkup::VerifySignature(data, sig, key.PublicPem()));
    std::string flipped = sig;
    // Changes one bit and keeps the length, so the refusal cannot come from a wrong size.
    flipped[flipped.size() / 2] ^= 1;
    EXPECT_FALSE(tkup::VerifySignature(data, flipped, key.PublicPem()));
    EXPECT_FALSE(tkup::VerifySignature(data + "x", sig, key.PublicPem()));
    EXPECT_FALSE(tkup::VerifySignature(data, sig, other.PublicPem()));
    // Text that is no PEM key and an empty signature must both give a plain false.
    EXPECT_FALSE(tkup::VerifySignature(data, sig, "not a key"));
    EXPECT_FALSE(tkup::VerifySignature(data, "", key.PublicPem()));
  }
}

// Gives each test a small installed program at version 3.6.7, an https server and a new signing
// key. A test calls Serve to publish a package, then RunUpdate, and compares the program folder
// before and after.
class UpdaterRunTest : public ::testing::Test {
 protected:
  // The requests must reach the loopback server directly, not through a proxy named in the
  // environment.
  static void SetUpTestSuite() { qpxtest::ClearProxyEnvironment(); }

  void SetUp() override {
    // The trailing slash matters, as the tests append file names straight to m_app.
    m_app = m_dir.Path() + "/app/";
    m_dir.Write("app/QorvapixCvt", "old program");
    m_dir.Write("app/lib/keep.so", "kept");
    m_args.appFile = m_app + "QorvapixCvt";
    m_args.baseUrl = m_server.BaseUrl() + "/svc";
    m_args.versionInfo = "3.6.7";
    // The key lies beside the program folder, not in it, so it does not appear in snapshots of
    // m_app.
    m_settings.publicKeyFile = m_dir.Write("key.pem", m_key.PublicPem());
    m_settings.caFile = m_server.CertFile();
  }

  // Publishes the two replies an update needs: a text with the package address and the Base64
  // signature, and the package itself. The signature is passed separately so that a test can serve
  // one that does not fit. Tests that loop call this once a round with the same paths.
  void Serve(const std::string& package, const std::string& signature) {
    m_server.Route("/svc/update/latest",
                   HttpReply::Text(200, "package=" + m_server.Url("/pkg.tar") + "\nsignature=" + Base64(signature) + "\n"));
    m_server.Route("/pkg.tar", HttpReply::Text(200, package));
  }

  TempDir m_dir;
  HttpTestServer m_server{HttpTestServer::Mode::Tls};
  Key m_key{"ED25519"};
  std::string m_app;
  tkup::UpdaterArgs m_args;
  tkup::UpdaterSettings m_settings;
};

TEST_F(UpdaterRunTest, SignedPackageReplacesTheFiles) {
  const std::string package = Package({{"QorvapixCvt", '0', "new program"}, {"lib", '5', ""}, {"lib/new.so", '0', "n"}});
  Serve(package, m_key.Sign(package));
  tkup::Result result = tkup::RunUpdate(m_args, m_settings);
  ASSERT_EQ(result.outcome, tkup::Outcome::Updated) << result.detail;
  EXPECT_EQ(qpxtest::ReadFileBytes(m_app + "QorvapixCvt"), "new program");
  EXPECT_EQ(qpxtest::ReadFileBytes(m_app + "lib/new.so"), "n");
  EXPECT_EQ(qpxtest::ReadFileBytes(m_app + "lib/keep.so"), "kept");
  // The four are QorvapixCvt, lib, lib/keep.so and lib/new.so. A staging file or an installed
  // version member would make it five.
  EXPECT_EQ(Snapshot(m_app).size(), 4u) << "no staging folder left";
  auto requests = m_server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].target, "/svc/update/latest?verinfo=3.6.7");
}

TEST_F(UpdaterRunTest, BadSignatureOrOtherKeyChangesNothing) {
  const std::string package = Package({{"QorvapixCvt", '0', "evil program"}});
  std::string flipped = m_key.Sign(package);
  // XOR with a nonzero mask changes the byte whatever its random value was.
  flipped[3] ^= 0x40;
  Key other("ED25519");
  // The first signature is damaged. The second is intact, but made with a key the updater was not
  // given.
  for (const std::string& signature : {flipped, other.Sign(package)}) {
    const auto before = Snapshot(m_app);
    Serve(package, signature);
    tkup::Result result = tkup::RunUpdate(m_args, m_settings);
    EXPECT_EQ(result.outcome, tkup::Outcome::BadSignature);
    EXPECT_EQ(Snapshot(m_app), before);
    EXPECT_NE(tkup::OutcomeText(result, m_settings, m_args).find(m_args.baseUrl), std::string::npos)
        << "tells where to download";
  }
}

// Every package here is correctly signed, so the refusal has to come from the check of its
// members, and the outcome is BadPackage rather than BadSignature. The first one also holds a
// harmless file ahead of the link, which must not be installed either.
TEST_F(UpdaterRunTest, SignedPackageWithLinksOrEscapingPathsIsRefused) {
  const std::vector<std::vector<TarMember>> packages = {
      {{"QorvapixCvt", '0', "x"}, {"link", '2', "/etc/passwd"}},
      {{"../outside", '0', "x"}},
      {{"/abs", '0', "x"}},
      {{"lib/../../outside", '0', "x"}},
  };
  for (const auto& members : packages) {
    const auto before = Snapshot(m_app);
    const std::string package = Package(members);
    Serve(package, m_key.Sign(package));
    tkup::Result result = tkup::RunUpdate(m_args, m_settings);
    EXPECT_EQ(result.outcome, tkup::Outcome::BadPackage) << members.back().name;
    EXPECT_EQ(Snapshot(m_app), before);
    // Both "../outside" and "lib/../../outside" resolve to this path from the program folder. The
    // snapshot covers only the inside of that folder, so this needs its own check.
    EXPECT_FALSE(qpxtest::FileExists(m_dir.Path() + "/outside"));
  }
}

// The installed version is 3.6.7 from SetUp. Parts compare as numbers from the left: 3.5.99 is
// older because 5 < 6 decides before 99 is looked at, and 3.6.10 is newer because 10 > 7. A
// leading "v" is accepted, so "v2" counts as older and not as malformed. The same version may be
// installed again.
TEST_F(UpdaterRunTest, APackageOlderThanTheInstalledVersionOrWithoutOneIsRefused) {
  struct Case {
    const char* version;  // nullptr: no version member
    tkup::Outcome outcome;
  } cases[] = {
      {"3.6.6", tkup::Outcome::OlderPackage},  {"3.5.99", tkup::Outcome::OlderPackage},
      {"v2", tkup::Outcome::OlderPackage},     {nullptr, tkup::Outcome::BadPackage},
      {"3.6.x", tkup::Outcome::BadPackage},    {"", tkup::Outcome::BadPackage},
      {"3.6.7", tkup::Outcome::Updated},       {"3.6.10", tkup::Outcome::Updated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "(none)");
    // A round that updates leaves the new program behind. Without this reset the next one could
    // pass without replacing anything.
    m_dir.Write("app/QorvapixCvt", "old program");
    const auto before = Snapshot(m_app);
    // Only MakeTar can leave the version member out, since Package always adds one.
    const std::string package = c.version ? Package({{"QorvapixCvt", '0', "new program"}}, c.version)
                                          : MakeTar({{"QorvapixCvt", '0', "new program"}});
    Serve(package, m_key.Sign(package));
    tkup::Result result = tkup::RunUpdate(m_args, m_settings);
    EXPECT_EQ(result.outcome, c.outcome) << result.detail;
    if (c.outcome == tkup::Outcome::Updated) {
      EXPECT_EQ(qpxtest::ReadFileBytes(m_app + "QorvapixCvt"), "new program");
      EXPECT_FALSE(qpxtest::FileExists(m_app + tkup::kVersionMember)) << "the version is not installed";
    } else {
      EXPECT_EQ(Snapshot(m_app), before);
      EXPECT_NE(tkup::OutcomeText(result, m_settings, m_args).find("程序未做任何更改"), std::string::npos);
    }
  }
  bool valid = false;
  // Compared as text, "3.6.10" would sort before "3.6.9".
  EXPECT_EQ(tkup::CompareVersionTexts("3.6.10", "3.6.9", valid), 1);
  EXPECT_TRUE(valid);
  // A missing part counts as 0.
  EXPECT_EQ(tkup::CompareVersionTexts("3.6", "3.6.0", valid), 0);
}

// Two files: the second cannot be put in place, found while staging or only after the
// program closed (its target became a folder meanwhile). Either way the first is as it was.
TEST_F(UpdaterRunTest, ASecondMemberThatCannotBePlacedLeavesTheFirstAsItWas) {
  for (bool whileWaiting : {false, true}) {
    SCOPED_TRACE(whileWaiting ? "after the wait" : "while staging");
    // The previous round turned lib/keep.so.d into a folder, so the tree is built anew.
    std::filesystem::remove_all(m_app + "lib");
    m_dir.Write("app/QorvapixCvt", "old program");
    m_dir.Write("app/lib/keep.so", "kept");
    if (!whileWaiting) m_dir.Write("app/lib/keep.so.d/x", "");
    const std::string second = whileWaiting ? "lib/keep.so" : "lib/keep.so.d";
    const std::string package = Package({{"QorvapixCvt", '0', "new program"}, {second, '0', "new lib"}});
    Serve(package, m_key.Sign(package));
    // The program the updater waits for: a child that ends when told.
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      // The child must never return into the test code. It sleeps until the SIGKILL below.
      for (;;) pause();
    }
    m_args.parentPid = program;
    tkup::Result result;
    // RunUpdate waits for the program to end, so it runs on its own thread while this one changes
    // the folder. The result may be read only after the join.
    std::thread updater([&] { result = tkup::RunUpdate(m_args, m_settings); });
    if (whileWaiting) {
      // Staged beside their targets, waiting: the second target becomes a folder.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // Two staged names mean that both members have been written and the updater is past staging.
      // Changing the target earlier would test the other case. The deadline keeps a failed update
      // from hanging the test.
      while (Leftovers(m_app).size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::filesystem::remove(m_app + "lib/keep.so");
      m_dir.Write("app/lib/keep.so/x", "");
    }
    kill(program, SIGKILL);
    // A killed child keeps its process id until it is reaped, so without this the program could
    // still seem to exist.
    waitpid(program, nullptr, 0);
    updater.join();
    // The id is free for reuse by now, so no later run may wait for it.
    m_args.parentPid = 0;
    EXPECT_EQ(result.outcome, tkup::Outcome::ApplyFailed) << result.detail;
    EXPECT_NE(result.detail.find(second), std::string::npos) << result.detail;
    // This member could have been placed without trouble. It must still hold the old bytes,
    // because an update applies as a whole or not at all.
    EXPECT_EQ(qpxtest::ReadFileBytes(m_app + "QorvapixCvt"), "old program");
    // front() is evaluated only when the check fails, and then the list is not empty.
    EXPECT_TRUE(Leftovers(m_app).empty()) << Leftovers(m_app).front();
    const std::string text = tkup::OutcomeText(result, m_settings, m_args);
    EXPECT_NE(text.find(second), std::string::npos) << text;
    EXPECT_NE(text.find("程序未做任何更改"), std::string::npos) << text;
  }
}

TEST_F(UpdaterRunTest, WithoutKeyOrWritableFolderNothingIsFetched) {
  tkup::UpdaterSettings noKey = m_settings;
  noKey.publicKeyFile = m_dir.File("missing.pem");
  EXPECT_EQ(tkup::RunUpdate(m_args, noKey).outcome, tkup::Outcome::NoKey);
  // Permission bits do not stop root, so the case would fail there.
  if (geteuid() != 0) {  // root writes anywhere
    chmod(m_app.c_str(), 0555);
    EXPECT_EQ(tkup::RunUpdate(m_args, m_settings).outcome, tkup::Outcome::NotWritable);
    // Deleting the files in the folder needs write permission on it.
    chmod(m_app.c_str(), 0755);
  }
  // Both refusals must come before the first request, so the server has recorded nothing.
  EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(UpdaterRunTest, SettingsComeFromTheProgramFolder) {
  // The same key in another section must be ignored, and so must the spaces around key and value.
  // The relative key path is then resolved against the program folder.
  m_dir.Write("app/updater.ini", "[other]\nPublicKeyFile=no.pem\n[Updater]\n PublicKeyFile = keys/up.pem\nDownloadPage=https://d/\n");
  tkup::UpdaterSettings settings = tkup::LoadSettings(m_app);
  EXPECT_EQ(settings.publicKeyFile, m_app + "keys/up.pem");
  EXPECT_EQ(settings.downloadPage, "https://d/");
  EXPECT_EQ(settings.caFile, "");
}

}  // namespace
