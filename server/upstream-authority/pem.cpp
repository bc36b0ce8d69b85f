/*
 * Turns PEM text into certificates parsed by OpenSSL, and bytes back into PEM. LoadCertificates
 * reads a file and hands its content to ParseCertificates, which calls DecodePEM again and again
 * on the text left over and gives each block's bytes to ParseDER; ParseCertificate adds the demand
 * for a single one. DecodePEM passes over what is not well formed and goes on searching, while the
 * parsers above it stop at the first block they cannot accept. Nothing is kept between calls.
 */
#include "server/upstream-authority/pem.hpp"

#include <openssl/x509.h>

#include <climits>

#include "qv/core/base64.hpp"
#include "qv/openssl/openssl.hpp"
#include "qv/textparse/quote.hpp"
#include "qv/core/regular_file.hpp"

namespace qv::ua {
namespace {

// The leading newline makes a search match only at the start of a line. Where that newline is not
// part of the text at hand, the code compares with substr(1) instead.
constexpr std::string_view kPemStart = "\n-----BEGIN ";
constexpr std::string_view kPemEnd = "\n-----END ";
constexpr std::string_view kPemEndOfLine = "-----";

// The line at the start of data without its line ending and trailing blanks, and the text
// after the line break.
std::string_view GetLine(std::string_view data, std::string_view& rest) {
  size_t i = data.find('\n');
  size_t j;
  if (i == std::string_view::npos) {
    i = data.size();
    j = i;
  } else {
    // i ends the line and j starts the next one: for "ab\r\n", i goes from 3 to 2 and j is 4. A
    // "\r" with no "\n" after it stays in the line.
    j = i + 1;
    if (i > 0 && data[i - 1] == '\r') --i;
  }
  std::string_view line = data.substr(0, i);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  rest = data.substr(j);
  return line;
}

std::string_view TrimSpace(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// ---- certificates and requests ----

namespace {

// How each kind of object is read and freed, and its name in messages.
template <class T>
struct DERKind;
template <>
struct DERKind<X509> {
  static constexpr const char* kName = "certificate";
  // d2i_X509 moves *p past the bytes it consumed; ParseDER relies on that to notice trailing data.
  static X509* Read(const unsigned char** p, long n) { return d2i_X509(nullptr, p, n); }
  static void Free(X509* x) { X509_free(x); }
};
template <>
struct DERKind<X509_REQ> {
  static constexpr const char* kName = "certificate request";
  static X509_REQ* Read(const unsigned char** p, long n) { return d2i_X509_REQ(nullptr, p, n); }
  static void Free(X509_REQ* x) { X509_REQ_free(x); }
};

}  // namespace

template <class Self, class T>
qv::Result<Self> ParsedDER<Self, T>::ParseDER(std::string_view der) {
  using Kind = DERKind<T>;
  qv::Result<Self> r;
  if (der.empty()) {
    r.err = qv::MakeError(std::string("x509: malformed ") + Kind::kName + ": no data");
    return r;
  }
  // The d2i functions take a long, so a larger size would not survive the cast below.
  if (der.size() > static_cast<size_t>(LONG_MAX)) {
    r.err = qv::MakeError(std::string("x509: malformed ") + Kind::kName + ": too long");
    return r;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* start = p;
  T* x = Kind::Read(&p, static_cast<long>(der.size()));
  if (x == nullptr) {
    r.err = qv::MakeError(std::string("x509: malformed ") + Kind::kName + ": " + openssl::QueuedError("invalid DER", openssl::Queued::kLast, openssl::ErrorForm::kReason));
    return r;
  }
  // Owned from here on, so the return for trailing data frees the object too.
  std::shared_ptr<T> owned(x, Kind::Free);
  // A 900-byte object followed by one stray byte gives 900 against 901 and is refused.
  if (static_cast<size_t>(p - start) != der.size()) {
    r.err = qv::MakeError("x509: trailing data");
    return r;
  }
  ParsedDER& held = r.value;
  held.der_ = std::string(der);
  held.held_ = std::move(owned);
  return r;
}

// ParseDER is defined in this file, not in the header, so other files link against these two
// instantiations. A further kind needs its own line here and its own DERKind.
template class ParsedDER<Certificate, X509>;
template class ParsedDER<CertificateRequest, X509_REQ>;

// ---- PEM ----

std::optional<PEMBlock> DecodePEM(std::string_view data, std::string_view& out_rest) {
  out_rest = data;
  std::string_view rest = data;
  // Position (in data) of the first kPemEnd at or after the last position asked for; npos
  // when there is none. Remembered between attempts (positions only grow), so that many begin
  // lines before one distant end line stay linear.
  size_t end_at = data.find(kPemEnd);
  auto next_end = [&](size_t from) {
    if (end_at != std::string_view::npos && end_at < from) end_at = data.find(kPemEnd, from);
    return end_at;
  };
  // Likewise the next begin line: a block whose body holds one cannot decode (a "-" is no
  // Base64), and is passed over without copying and decoding the text up to its end line.
  size_t begin_at = data.find(kPemStart);
  auto next_begin = [&](size_t from) {
    if (begin_at != std::string_view::npos && begin_at < from) begin_at = data.find(kPemStart, from);
    return begin_at;
  };
  // Valid only while s is a view into data, as rest is throughout.
  auto offset = [&](std::string_view s) { return static_cast<size_t>(s.data() - data.data()); };

  for (;;) {
    // No newline precedes the marker at the start of the text, nor right after a rejected begin
    // line, whose line break GetLine has already taken.
    if (rest.substr(0, kPemStart.size() - 1) == kPemStart.substr(1)) {
      rest.remove_prefix(kPemStart.size() - 1);
    } else {
      size_t at = rest.find(kPemStart);
      if (at == std::string_view::npos) return std::nullopt;
      rest.remove_prefix(at + kPemStart.size());
    }

    std::string_view type_line = GetLine(rest, rest);
    if (type_line.size() < kPemEndOfLine.size() ||
        type_line.substr(type_line.size() - kPemEndOfLine.size()) != kPemEndOfLine)
      continue;
    type_line.remove_suffix(kPemEndOfLine.size());

    PEMBlock block;
    block.type = std::string(type_line);
    bool out_of_data = false;
    // Header lines are those with a colon, which Base64 never contains. The first line without one
    // stays in rest as the start of the body; a repeated header keeps its last value.
    for (;;) {
      if (rest.empty()) {
        out_of_data = true;
        break;
      }
      std::string_view next;
      std::string_view line = GetLine(rest, next);
      size_t colon = line.find(':');
      if (colon == std::string_view::npos) break;
      block.headers[std::string(TrimSpace(line.substr(0, colon)))] = std::string(TrimSpace(line.substr(colon + 1)));
      rest = next;
    }
    if (out_of_data) return std::nullopt;

    size_t end_index;  // within rest
    size_t trailer_index;
    // An empty body: the newline before the end line went with the begin line, so a search for
    // kPemEnd would miss it.
    if (block.headers.empty() && rest.substr(0, kPemEnd.size() - 1) == kPemEnd.substr(1)) {
      end_index = 0;
      trailer_index = kPemEnd.size() - 1;
    } else {
      size_t at = next_end(offset(rest));
      if (at == std::string_view::npos) continue;
      end_index = at - offset(rest);
      trailer_index = end_index + kPemEnd.size();
    }
    std::string_view trailer = rest.substr(trailer_index);
    // For "CERTIFICATE" this is 11 + 5 = 16 characters. The end line must repeat the begin line's
    // type, with nothing but blanks after the dashes.
    size_t trailer_len = type_line.size() + kPemEndOfLine.size();
    if (trailer.size() < trailer_len) continue;
    std::string_view rest_of_end_line = trailer.substr(trailer_len);
    trailer = trailer.substr(0, trailer_len);
    if (trailer.substr(0, type_line.size()) != type_line ||
        trailer.substr(trailer.size() - kPemEndOfLine.size()) != kPemEndOfLine)
      continue;
    std::string_view ignored;
    if (!GetLine(rest_of_end_line, ignored).empty()) continue;

    const size_t inner_begin = next_begin(offset(rest));
    if (inner_begin != std::string_view::npos && inner_begin < offset(rest) + end_index) continue;

    std::string body;
    body.reserve(end_index);
    for (char c : rest.substr(0, end_index))
      if (c != ' ' && c != '\t') body.push_back(c);
    auto bytes = qv::DecodeBase64(body);
    // rest still stands just after the rejected begin line, so the search resumes inside that
    // block, not behind it.
    if (bytes.err) continue;
    block.bytes = std::move(bytes.value);

    std::string_view after;
    // kPemEnd.size() - 1 is 9. From the newline before the end line that reaches the blank before
    // the type, and in the empty-body case the type's first character; either way GetLine then
    // skips the remainder of the end line.
    GetLine(rest.substr(end_index + kPemEnd.size() - 1), after);
    out_rest = after;
    return block;
  }
}

std::string EncodePEM(std::string_view type, std::string_view bytes) {
  std::string b64 = qv::EncodeBase64(bytes);
  std::string out = "-----BEGIN " + std::string(type) + "-----\n";
  // append stops at the end of the string: 100 characters give lines of 64 and 36. Empty input
  // gives no body line, a form DecodePEM reads back.
  for (size_t i = 0; i < b64.size(); i += 64) {
    out.append(b64, i, 64);
    out.push_back('\n');
  }
  out += "-----END " + std::string(type) + "-----\n";
  return out;
}

qv::Result<Certificates> ParseCertificates(std::string_view pem) {
  qv::Result<Certificates> r;
  std::string_view rest = pem;
  // Counts decoded blocks, not begin lines: after a first block with bad Base64, the next good one
  // is number 1.
  for (int blockno = 1;; ++blockno) {
    auto block = DecodePEM(rest, rest);
    if (!block) break;
    if (block->type != "CERTIFICATE") {
      r.err = qv::MakeError("expected block type " + qv::Quote("CERTIFICATE") + "; got " + qv::Quote(block->type));
      // Certificates parsed before the failure are dropped, so an error never comes with a partial
      // list.
      r.value.clear();
      return r;
    }
    auto cert = Certificate::ParseDER(block->bytes);
    if (cert.err) {
      r.err = qv::WrapError("unable to parse " + qv::Quote(block->type) + " PEM block " + std::to_string(blockno) +
                                ": " + cert.err->Error(),
                            cert.err);
      r.value.clear();
      return r;
    }
    r.value.push_back(std::move(cert.value));
  }
  if (r.value.empty()) r.err = qv::MakeError("no PEM blocks");
  return r;
}

qv::Result<Certificate> ParseCertificate(std::string_view pem) {
  qv::Result<Certificate> r;
  auto all = ParseCertificates(pem);
  if (all.err) {
    r.err = all.err;
    return r;
  }
  // The count here is at least 2, since an empty result has already failed with "no PEM blocks".
  if (all.value.size() != 1) {
    r.err = std::make_shared<CertificateCountError>(all.value.size());
    return r;
  }
  r.value = std::move(all.value.front());
  return r;
}

qv::Result<Certificates> LoadCertificates(const std::string& path, std::string_view setting) {
  auto file = qv::ReadRegularFile(path, kMaxCertificatesFile, setting);
  // Only the reading is told the setting; parse errors come back naming neither the path nor the
  // setting.
  if (file.err) return {{}, file.err};
  return ParseCertificates(file.value.content);
}

}  // namespace qv::ua
