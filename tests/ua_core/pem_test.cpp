// PEM reading: the certificate readers' messages, the tolerance for text around blocks, the
// supplemental bundle file, and hostile input (no crash, linear time).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/upstream-authority/pem.hpp"
#include "tests/support/cpu_time.hpp"
#include "tests/support/fake_pki_gateway.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/ua_core/support.hpp"

namespace qv::ua {
namespace {

struct Fixture {
  quorvane::testing::TestCA a = quorvane::testing::TestCA::Root("A");
  quorvane::testing::TestCA b = quorvane::testing::TestCA::Root("B");
};
Fixture& F() {
  static Fixture f;
  return f;
}

TEST(PEM, EncodeWritesLinesOf64AndDecodesBack) {
  std::string bytes(100, '\x7f');
  std::string pem = EncodePEM("CERTIFICATE REQUEST", bytes);
  EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE REQUEST-----\n", 0), 0u);
  EXPECT_NE(pem.find("\n-----END CERTIFICATE REQUEST-----\n"), std::string::npos);
  size_t first_nl = pem.find('\n');
  size_t second_nl = pem.find('\n', first_nl + 1);
  EXPECT_EQ(second_nl - first_nl - 1, 64u);
  std::string_view rest;
  auto block = DecodePEM(pem, rest);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->type, "CERTIFICATE REQUEST");
  EXPECT_EQ(block->bytes, bytes);
  EXPECT_TRUE(rest.empty());
}

TEST(PEM, CertificateReadersTable) {
  const std::string a = F().a.PEM(), b = F().b.PEM();
  auto crlf = [](std::string s) {
    std::string out;
    for (char c : s) {
      if (c == '\n') out += "\r\n";
      else out.push_back(c);
    }
    return out;
  };
  // A block that does not read: OpenSSL's reason for the reading that gave up.
  auto block = [](int n) {
    return "unable to parse \"CERTIFICATE\" PEM block " + std::to_string(n) + ": x509: malformed certificate: ";
  };
  struct Case {
    const char* name;
    std::string text;
    int all_count;  // certificates ParseCertificates gives; -1: an error
    std::string all_error;
    std::string one_error;  // "" when ParseCertificate succeeds
  } cases[] = {
      {"one", a, 1, "", ""},
      {"two", a + b, 2, "", "expected 1 PEM blocks; got 2"},
      {"text around and between blocks", "intro\n" + a + "between\n" + b + "trailer", 2, "",
       "expected 1 PEM blocks; got 2"},
      {"crlf line endings", crlf(a), 1, "", ""},
      {"empty", "", -1, "no PEM blocks", "no PEM blocks"},
      {"text only", "hello\nworld\n", -1, "no PEM blocks", "no PEM blocks"},
      {"block without end line is skipped", "-----BEGIN CERTIFICATE-----\nAAAA\n", -1, "no PEM blocks",
       "no PEM blocks"},
      {"end line of another type is skipped", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END OTHER-----\n" + a, 1, "",
       ""},
      {"bad base64 block is skipped", "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n" + a, 1, "",
       ""},
      {"wrong type before count", a + "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n" + b, -1,
       "expected block type \"CERTIFICATE\"; got \"PRIVATE KEY\"",
       "expected block type \"CERTIFICATE\"; got \"PRIVATE KEY\""},
      {"undecodable certificate", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", -1,
       block(1) + "nested asn1 error", block(1) + "nested asn1 error"},
      {"second block undecodable", a + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", -1,
       block(2) + "nested asn1 error", block(2) + "nested asn1 error"},
      {"empty block", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n", -1, block(1) + "no data",
       block(1) + "no data"},
  };
  for (const auto& c : cases) {
    auto all = ParseCertificates(c.text);
    if (c.all_count < 0) {
      ASSERT_NE(all.err, nullptr) << c.name;
      EXPECT_EQ(all.err->Error().rfind(c.all_error, 0), 0u) << c.name << ": " << all.err->Error();
      EXPECT_TRUE(all.value.empty()) << c.name;
    } else {
      ASSERT_EQ(all.err, nullptr) << c.name << ": " << qv::ErrorText(all.err);
      EXPECT_EQ(all.value.size(), static_cast<size_t>(c.all_count)) << c.name;
    }
    auto one = ParseCertificate(c.text);
    if (c.one_error.empty()) {
      EXPECT_EQ(one.err, nullptr) << c.name << ": " << qv::ErrorText(one.err);
    } else {
      ASSERT_NE(one.err, nullptr) << c.name;
      EXPECT_EQ(one.err->Error().rfind(c.one_error, 0), 0u) << c.name << ": " << one.err->Error();
      // A caller tells a count other than one from a block that does not parse by the error's kind.
      auto count = qv::ErrorAs<CertificateCountError>(one.err);
      EXPECT_EQ(count != nullptr, c.one_error.rfind("expected 1 PEM blocks", 0) == 0) << c.name;
      if (count) {
        EXPECT_EQ(count->count(), static_cast<size_t>(c.all_count)) << c.name;
      }
    }
  }
}

TEST(PEM, HeadersAreReadAndKeptApartFromTheBody) {
  std::string der = F().a.DER();
  std::string body = EncodePEM("CERTIFICATE", der);
  body = body.substr(body.find('\n') + 1);  // the Base64 lines and the end line
  std::string text = "-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\nNote:  x \n\n" + body;
  std::string_view rest;
  auto block = DecodePEM(text, rest);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->headers.at("Proc-Type"), "4,ENCRYPTED");
  EXPECT_EQ(block->headers.at("Note"), "x");
  EXPECT_EQ(block->bytes, der);
}

TEST(PEM, LoadCertificatesReadsTheFileAndReportsReadFailures) {
  char path[] = "/tmp/qv-bundle-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string text = F().a.PEM() + F().b.PEM();
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  auto r = LoadCertificates(path);
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  ASSERT_EQ(r.value.size(), 2u);
  EXPECT_EQ(r.value[0].DER(), F().a.DER());
  EXPECT_EQ(r.value[1].DER(), F().b.DER());
  unlink(path);

  auto missing = LoadCertificates(path);
  ASSERT_NE(missing.err, nullptr);
  EXPECT_EQ(missing.err->Error().rfind(std::string("open ") + path + ": ", 0), 0u) << missing.err->Error();
  auto dir = LoadCertificates("/tmp");
  ASSERT_NE(dir.err, nullptr);
  EXPECT_EQ(dir.err->Error(), "supplemental_bundle_path \"/tmp\" is a directory, not a regular file");
}

// The bundle file may be named wrongly: a FIFO, a device or a file far larger than any bundle
// is refused at once (a FIFO held the reader until something wrote to it, /dev/zero took
// memory until the process died); a symbolic link to a bundle, and a bundle of exactly the
// bound, are read.
TEST(PEM, LoadCertificatesReadsOnlyRegularFilesUpToTheBound) {
  char tmpl[] = "/tmp/qv-bundle-dir-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(dir + "/" + name, std::ios::binary) << content;
    return dir + "/" + name;
  };
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string bundle = write("bundle.pem", F().a.PEM());
  const std::string link = dir + "/link.pem";
  ASSERT_EQ(symlink(bundle.c_str(), link.c_str()), 0);
  // Certificates with text between them, to exactly the bound, and one byte more.
  std::string full = F().a.PEM() + F().b.PEM();
  full += std::string(kMaxCertificatesFile - full.size() - F().a.PEM().size() - 1, '#') + "\n" + F().a.PEM();
  ASSERT_EQ(full.size(), kMaxCertificatesFile);
  const std::string at_bound = write("at-bound.pem", full);
  const std::string beyond = write("beyond.pem", "#" + full);

  struct Case {
    std::string path;
    std::string error;  // empty: read
    size_t certificates = 0;
  };
  const std::vector<Case> cases = {
      {fifo, "supplemental_bundle_path \"" + fifo + "\" is a FIFO, not a regular file"},
      {"/dev/zero", "supplemental_bundle_path \"/dev/zero\" is a character device, not a regular file"},
      {beyond, "supplemental_bundle_path \"" + beyond + "\" is larger than 4194304 bytes"},
      {link, "", 1},
      {at_bound, "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A reader that waited for a FIFO's writer or read /dev/zero would never end; the others
    // read at most 4 MiB, which a loaded machine (and the sanitizers) may take seconds for.
    // What is refused is refused at once, from what the file is and its size, before any read
    // (well under 50 ms on a quiet machine), plus what the machine added: a reader that waited
    // a while for a FIFO's writer and then looked ends later. Timed from the call on the
    // reader's own thread (whose start is the test's), over the computation of this process's
    // threads.
    std::optional<quorvane::testing::TimeBound> refused;
    std::chrono::steady_clock::time_point answered{};
    auto loading = std::async(std::launch::async, [&] {
      refused.emplace(std::chrono::milliseconds(50)).CountingRunDelayOf();
      auto loaded = LoadCertificates(c.path);
      answered = std::chrono::steady_clock::now();
      return loaded;
    });
    if (loading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "still reading after 60 s";
      // Release a reader waiting for a writer.
      int w = open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) close(w);
    }
    auto r = loading.get();
    if (!c.error.empty()) {
      EXPECT_TRUE(refused->EndedAt(answered)) << "not refused at once";
    }
    EXPECT_EQ(qv::ErrorText(r.err), c.error.empty() ? "<nil>" : c.error);
    EXPECT_EQ(r.value.size(), c.certificates);
  }
  std::filesystem::remove_all(dir);
}

// Random mutations of valid PEM text, fragments of markers and raw bytes: the readers must
// return (an error or certificates) without crashing or reading out of bounds (run under the
// sanitizers in CI).
TEST(PEM, HostileInputNeverCrashes) {
  const std::string good = F().a.PEM() + F().b.PEM();
  const std::string pieces[] = {"-----BEGIN ", "-----END ", "CERTIFICATE", "-----", "\n", "\r\n", ":", " ", "\t",
                                "=", "A", "-----BEGIN CERTIFICATE-----\n", "\n-----END CERTIFICATE-----"};
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    switch (round % 3) {
      case 0: {  // a mutated valid text
        s = good;
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits && !s.empty(); ++e) {
          size_t at = rng() % s.size();
          switch (rng() % 3) {
            case 0: s[at] = static_cast<char>(rng()); break;
            case 1: s.erase(at, 1 + rng() % 40); break;
            case 2: s.insert(at, pieces[rng() % std::size(pieces)]); break;
          }
        }
        break;
      }
      case 1: {  // marker soup
        int n = static_cast<int>(rng() % 30);
        for (int i = 0; i < n; ++i) s += pieces[rng() % std::size(pieces)];
        break;
      }
      default: {  // raw bytes
        int n = static_cast<int>(rng() % 200);
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(rng()));
      }
    }
    auto all = ParseCertificates(s);
    if (!all.err) {
      for (const auto& c : all.value) EXPECT_FALSE(c.DER().empty());
    }
    (void)ParseCertificate(s);
    std::string_view rest = s;
    while (auto b = DecodePEM(rest, rest)) {
      ASSERT_LE(rest.size(), s.size());
    }
  }
}

TEST(PEM, ManyBeginLinesWithoutEndStayFast) {
  std::string s;
  for (int i = 0; i < 200000; ++i) s += "-----BEGIN CERTIFICATE-----\n";
  s += "AAAA\n-----END OTHER-----\n";
  // The thread's CPU time, which other work on the machine does not stretch.
  decltype(ParseCertificates(s)) r;
  const double took = quorvane::testing::ThreadCPUSeconds([&] { r = ParseCertificates(s); });
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(r.err->Error(), "no PEM blocks");
  EXPECT_LT(took, 5.0);
}

// Many begin lines before one block that does end: each begin line's body would run to that
// end line, so reading every one of them would take time in the square of the text.
TEST(PEM, ManyBeginLinesBeforeOneCompleteBlockStayFast) {
  std::string s;
  for (int i = 0; i < 40000; ++i) s += "-----BEGIN CERTIFICATE-----\n";
  s += F().a.PEM();
  // The thread's CPU time, which other work on the machine does not stretch.
  decltype(ParseCertificates(s)) r;
  const double took = quorvane::testing::ThreadCPUSeconds([&] { r = ParseCertificates(s); });
  ASSERT_EQ(r.err, nullptr) << r.err->Error();
  ASSERT_EQ(r.value.size(), 1u);
  EXPECT_EQ(r.value[0].DER(), F().a.DER());
  EXPECT_LT(took, 2.0);
}

}  // namespace
}  // namespace qv::ua
