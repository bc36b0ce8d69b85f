// MIME type sniffing of a byte body, after the MIME Sniffing standard's rules for content
// without a declared type: at most the first 512 bytes are looked at.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "quorvane/api_client.hpp"

namespace quorvane {

namespace {

bool IsWS(unsigned char c) { return c == '\t' || c == '\n' || c == '\x0c' || c == '\r' || c == ' '; }
bool IsTT(unsigned char c) { return c == ' ' || c == '>'; }

// An HTML signature: the tag, case-insensitive, after leading white space, followed by a
// space or ">".
bool HtmlSig(std::string_view data, std::string_view tag) {
  size_t i = 0;
  while (i < data.size() && IsWS(static_cast<unsigned char>(data[i]))) ++i;
  if (data.size() - i < tag.size() + 1) return false;
  for (size_t k = 0; k < tag.size(); ++k) {
    unsigned char b = static_cast<unsigned char>(data[i + k]);
    unsigned char t = static_cast<unsigned char>(tag[k]);
    if (t >= 'A' && t <= 'Z') b &= 0xDF;
    if (b != t) return false;
  }
  return IsTT(static_cast<unsigned char>(data[i + tag.size()]));
}

bool StartsWith(std::string_view d, std::string_view p) { return d.size() >= p.size() && d.substr(0, p.size()) == p; }

// A pattern with a mask: (data & mask) == pattern, after skipping white space when asked.
bool Masked(std::string_view data, std::string_view pat, std::string_view mask, bool skip_ws = false) {
  size_t i = 0;
  if (skip_ws)
    while (i < data.size() && IsWS(static_cast<unsigned char>(data[i]))) ++i;
  if (data.size() - i < pat.size()) return false;
  for (size_t k = 0; k < pat.size(); ++k)
    if ((static_cast<unsigned char>(data[i + k]) & static_cast<unsigned char>(mask[k])) != static_cast<unsigned char>(pat[k]))
      return false;
  return true;
}

bool Mp4(std::string_view d) {
  if (d.size() < 12) return false;
  uint32_t box = (uint32_t(uint8_t(d[0])) << 24) | (uint32_t(uint8_t(d[1])) << 16) | (uint32_t(uint8_t(d[2])) << 8) | uint8_t(d[3]);
  if (d.size() < box || box % 4 != 0 || box < 12) return false;
  if (d.substr(4, 4) != "ftyp") return false;
  for (size_t st = 8; st < box; st += 4) {
    if (st == 12) continue;
    if (d.substr(st, 3) == "mp4") return true;
  }
  return false;
}

bool LooksText(std::string_view d) {
  for (unsigned char c : d)
    if (c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F)) return false;
  return true;
}

}  // namespace

std::string DetectContentType(std::string_view data) {
  if (data.size() > 512) data = data.substr(0, 512);
  static const char* html_tags[] = {"<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT",
                                    "<TABLE", "<A", "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P", "<!--"};
  for (const char* t : html_tags)
    if (HtmlSig(data, t)) return "text/html; charset=utf-8";
  if (Masked(data, "<?xml", "\xFF\xFF\xFF\xFF\xFF", true)) return "text/xml; charset=utf-8";
  if (StartsWith(data, "%PDF-")) return "application/pdf";
  if (StartsWith(data, "%!PS-Adobe-")) return "application/postscript";
  // Byte order marks; the patterns are four bytes long, the last ones masked out.
  if (Masked(data, std::string_view("\xFE\xFF\x00\x00", 4), std::string_view("\xFF\xFF\x00\x00", 4)))
    return "text/plain; charset=utf-16be";
  if (Masked(data, std::string_view("\xFF\xFE\x00\x00", 4), std::string_view("\xFF\xFF\x00\x00", 4)))
    return "text/plain; charset=utf-16le";
  if (Masked(data, std::string_view("\xEF\xBB\xBF\x00", 4), std::string_view("\xFF\xFF\xFF\x00", 4)))
    return "text/plain; charset=utf-8";
  if (StartsWith(data, std::string_view("\x00\x00\x01\x00", 4))) return "image/x-icon";
  if (StartsWith(data, std::string_view("\x00\x00\x02\x00", 4))) return "image/x-icon";
  if (StartsWith(data, "BM")) return "image/bmp";
  if (StartsWith(data, "GIF87a") || StartsWith(data, "GIF89a")) return "image/gif";
  if (Masked(data, std::string_view("RIFF\x00\x00\x00\x00WEBPVP", 14), std::string_view("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF", 14)))
    return "image/webp";
  if (StartsWith(data, "\x89PNG\x0D\x0A\x1A\x0A")) return "image/png";
  if (StartsWith(data, "\xFF\xD8\xFF")) return "image/jpeg";
  if (Masked(data, std::string_view("FORM\x00\x00\x00\x00" "AIFF", 12), std::string_view("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 12)))
    return "audio/aiff";
  if (StartsWith(data, "ID3")) return "audio/mpeg";
  if (StartsWith(data, std::string_view("OggS\x00", 5))) return "application/ogg";
  if (StartsWith(data, std::string_view("MThd\x00\x00\x00\x06", 8))) return "audio/midi";
  if (Masked(data, std::string_view("RIFF\x00\x00\x00\x00" "AVI ", 12), std::string_view("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 12)))
    return "video/avi";
  if (Masked(data, std::string_view("RIFF\x00\x00\x00\x00WAVE", 12), std::string_view("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 12)))
    return "audio/wave";
  if (Mp4(data)) return "video/mp4";
  if (StartsWith(data, "\x1A\x45\xDF\xA3")) return "video/webm";
  // Embedded OpenType: "LP" after 34 bytes of anything.
  static const std::string eot_pat = std::string(34, '\0') + "LP", eot_mask = std::string(34, '\0') + "\xFF\xFF";
  if (Masked(data, eot_pat, eot_mask)) return "application/vnd.ms-fontobject";
  if (StartsWith(data, std::string_view("\x00\x01\x00\x00", 4))) return "font/ttf";
  if (StartsWith(data, "OTTO")) return "font/otf";
  if (StartsWith(data, "ttcf")) return "font/collection";
  if (StartsWith(data, std::string_view("wOFF", 4))) return "font/woff";
  if (StartsWith(data, std::string_view("wOF2", 4))) return "font/woff2";
  if (StartsWith(data, "\x1F\x8B\x08")) return "application/x-gzip";
  if (StartsWith(data, "PK\x03\x04")) return "application/zip";
  if (StartsWith(data, std::string_view("Rar!\x1A\x07\x00", 7)) || StartsWith(data, std::string_view("Rar!\x1A\x07\x01\x00", 8)))
    return "application/x-rar-compressed";
  if (StartsWith(data, std::string_view("\x00\x61\x73\x6D", 4))) return "application/wasm";
  if (LooksText(data)) return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace quorvane
