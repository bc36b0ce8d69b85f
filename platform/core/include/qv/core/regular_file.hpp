#pragma once
// Reading a small file that a setting names (a certificate bundle, an identifier). Such a path
// may name anything: the file must be a regular one (a symbolic link to one is followed), it is
// opened without blocking, so that a FIFO at the path is refused at once instead of holding the
// caller until something writes to it, and it is read up to a bound, so that a device such as
// /dev/zero or a file far larger than any real one is refused instead of taking memory.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "quorvane/qv/errors.hpp"

namespace qv {

struct RegularFile {
  std::string content;
  // The file read (behind a symbolic link: its target).
  dev_t device = 0;
  ino_t inode = 0;
};

// Why a file could not be read. Its text is one of
//   kOpen:       "open <path>: <reason>"
//   kNotRegular: "<setting> \"<path>\" is <what it is>, not a regular file" (a directory,
//                a FIFO, a character device, a block device, a socket)
//   kTooLarge:   "<setting> \"<path>\" is larger than <bound> bytes"
//   kRead:       "read <path>: <reason>" (or "stat <path>: <reason>")
class FileReadError : public ErrorValue {
 public:
  enum class Kind { kOpen, kNotRegular, kTooLarge, kRead };
  FileReadError(Kind kind, int sys_errno, std::string text)
      : kind_(kind), errno_(sys_errno), text_(std::move(text)) {}
  std::string Error() const override { return text_; }
  Kind kind() const { return kind_; }
  // The system's error number of kOpen and kRead (ENOENT: nothing at the path); 0 otherwise.
  int sys_errno() const { return errno_; }

 private:
  Kind kind_;
  int errno_;
  std::string text_;
};

// The whole content of the regular file at path, at most max_bytes. `setting` names the
// setting that gave the path, for the messages (empty: the path alone). The error is a
// FileReadError.
Result<RegularFile> ReadRegularFile(const std::string& path, std::size_t max_bytes, std::string_view setting);

// An error of ReadRegularFile that names the setting whatever its kind: the texts of kOpen and
// kRead name the file alone, and get "<setting>: " in front (keeping err as the cause, so
// that ErrorAs<FileReadError> still finds it). Other errors, and an empty setting: err.
Err NamingSetting(const Err& err, std::string_view setting);

}  // namespace qv
