/*
 * Reads a bounded regular file through one owned descriptor, which closes on every return path.
 * The checks run in order: open, file type, reported size, then the bytes as they arrive. Failures
 * become typed errors, and a separate step can put the setting's name in front of those texts that
 * lack it.
 */
#include "qv/core/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "qv/core/unique_fd.hpp"

namespace qv {
namespace {

using Kind = FileReadError::Kind;

Err Failed(Kind kind, int err, std::string text) { return std::make_shared<FileReadError>(kind, err, std::move(text)); }

Err SystemFailure(Kind kind, const char* op, const std::string& path, int err) {
  return Failed(kind, err, std::string(op) + " " + path + ": " + std::strerror(err));
}

// The path is quoted, and an empty setting leaves no leading space.
std::string Named(std::string_view setting, const std::string& path) {
  std::string out;
  if (!setting.empty()) {
    out.append(setting);
    out += ' ';
  }
  return out + "\"" + path + "\"";
}

const char* WhatItIs(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

}  // namespace

Result<RegularFile> ReadRegularFile(const std::string& path, std::size_t max_bytes, std::string_view setting) {
  Result<RegularFile> r;
  // O_NONBLOCK: opening a FIFO waits for a writer otherwise. O_NOCTTY: a terminal at the path
  // does not become the process's.
  UniqueFd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (!file) {
    r.err = SystemFailure(Kind::kOpen, "open", path, errno);
    return r;
  }
  struct stat st {};
  // Asks about the open descriptor, not the path, so the file checked is the file read even if the
  // path is replaced meanwhile.
  if (::fstat(file.get(), &st) != 0) {
    r.err = SystemFailure(Kind::kRead, "stat", path, errno);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.err = Failed(Kind::kNotRegular, 0,
                   Named(setting, path) + " is " + WhatItIs(st.st_mode) + ", not a regular file");
    return r;
  }
  auto too_large = [&] {
    return Failed(Kind::kTooLarge, 0, Named(setting, path) + " is larger than " + std::to_string(max_bytes) + " bytes");
  };
  // Refuses early, before any memory is reserved for the content; a file of exactly max_bytes
  // passes.
  if (static_cast<std::size_t>(st.st_size) > max_bytes) {
    r.err = too_large();
    return r;
  }
  // The size may change while the file is read: the bound holds for what is read.
  std::string content;
  content.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(file.get(), buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any data came, so it is tried again.
      if (errno == EINTR) continue;
      r.err = SystemFailure(Kind::kRead, "read", path, errno);
      return r;
    }
    if (n == 0) break;
    // Checked before appending, so content never grows past max_bytes.
    if (content.size() + static_cast<std::size_t>(n) > max_bytes) {
      r.err = too_large();
      return r;
    }
    content.append(buf, static_cast<std::size_t>(n));
  }
  // The value is filled in only after the end of the file was reached; errors leave it at its
  // defaults.
  r.value.content = std::move(content);
  r.value.device = st.st_dev;
  r.value.inode = st.st_ino;
  return r;
}

Err NamingSetting(const Err& err, std::string_view setting) {
  auto file = ErrorAs<FileReadError>(err);
  // The other two kinds already carry the setting in their text, so a prefix would repeat it.
  if (!file || setting.empty() || (file->kind() != Kind::kOpen && file->kind() != Kind::kRead)) return err;
  return WrapError(std::string(setting) + ": " + err->Error(), err);
}

}  // namespace qv
