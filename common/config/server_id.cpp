// The server-ID file. It is read like any file a setting names (a regular file, at most
// kServerIDFileLimit bytes, opened without blocking), and created only where nothing is: the
// identifier is written to a file of no name in the same folder (O_TMPFILE), flushed to disk,
// and linked into place, which never replaces what is at the path and never follows a symbolic
// link. So a failure, a full disk or a process killed halfway included, leaves nothing behind:
// until the link the file has no name, and the system frees it with its last descriptor. A
// symbolic link planted at the path is never written through, and no existing file is ever
// truncated. Where the file system has no unnamed files (or the process can give one no name:
// no /proc and no CAP_DAC_READ_SEARCH), a temporary file of its own name stands in, removed on
// every failure; only a process killed then leaves it behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/config/config.hpp"
#include "qv/core/regular_file.hpp"
#include "qv/core/status.hpp"
#include "qv/core/unique_fd.hpp"

namespace qv::config {
namespace {

constexpr std::string_view kSetting = "key_metadata_file";

std::string OSError(const char* op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + std::strerror(err);
}

Err PersistFailed(const std::string& why) {
  return StatusErr(Code::kInternal, "failed to persist server id on path: " + why);
}

bool IsAbsent(const Err& err) {
  auto file = ErrorAs<FileReadError>(err);
  return file && file->kind() == FileReadError::Kind::kOpen && file->sys_errno() == ENOENT;
}

Err ReadFailed(const Err& err) {
  auto file = ErrorAs<FileReadError>(err);
  const Code code = file && file->kind() == FileReadError::Kind::kTooLarge ? Code::kInvalidArgument : Code::kInternal;
  return StatusErr(code, "failed to read server id from path: " + err->Error(), err);
}

Result<std::string> Parsed(const std::string& content) {
  auto id = ParseUUID(content);
  if (id.err) return {{}, StatusErr(Code::kInternal, "failed to parse server id from path: " + id.err->Error())};
  return {id.value.String(), nullptr};
}

// Where the file goes: its folder ("." for a bare name) and its name there.
struct Place {
  std::string path, folder, name;
  explicit Place(const std::string& p) : path(p) {
    const size_t slash = p.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    name = slash == std::string::npos ? p : p.substr(slash + 1);
  }
};

// Writes text to fd and flushes it to disk; the failing call's error, or null.
Err WriteDown(int fd, const std::string& text, const std::string& path) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return PersistFailed(OSError("write", path, errno));
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return PersistFailed(OSError("fsync", path, errno));
  return nullptr;
}

// What a link refused with `err` means: a symbolic link at the path is refused by name; any
// other file there was put there by another process (*taken).
Err LinkFailed(int dir, const Place& at, int err, bool* taken) {
  if (err == EEXIST) {
    struct stat st {};
    if (::fstatat(dir, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return PersistFailed(std::string(kSetting) + " \"" + at.path +
                           "\" is a symbolic link: a new server id is never written through one");
    if (taken != nullptr) *taken = true;
  }
  return PersistFailed(OSError("link", at.path, err));
}

// The empty file read at the path gives way, as long as it is still the one read and still
// empty: never a symbolic link, never a file with content.
Err ClearEmpty(int dir, const Place& at, const RegularFile* empty) {
  if (empty == nullptr) return nullptr;
  struct stat st {};
  if (::fstatat(dir, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
      st.st_dev == empty->device && st.st_ino == empty->inode && ::unlinkat(dir, at.name.c_str(), 0) != 0 &&
      errno != ENOENT)
    return PersistFailed(OSError("unlink", at.path, errno));
  return nullptr;
}

// How a try at publishing ended: done, failed with an error, or not possible this way.
enum class Tried { kDone, kFailed, kUnsupported };

// Publishes text at the path through a file of no name: O_TMPFILE in the folder, then linkat,
// through /proc/self/fd (as an unprivileged process can) or else by the descriptor itself
// (AT_EMPTY_PATH, which needs CAP_DAC_READ_SEARCH).
Tried PublishUnnamed(int dir, const Place& at, const std::string& text, const RegularFile* empty, bool* taken,
                     Err* err) {
  UniqueFd file(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!file) {
    // No unnamed files on this file system (EISDIR: nor in this kernel).
    if (errno == EOPNOTSUPP || errno == EISDIR) return Tried::kUnsupported;
    *err = PersistFailed(OSError("open", at.path, errno));
    return Tried::kFailed;
  }
  if ((*err = WriteDown(file.get(), text, at.path))) return Tried::kFailed;
  if ((*err = ClearEmpty(dir, at, empty))) return Tried::kFailed;
  const std::string self = "/proc/self/fd/" + std::to_string(file.get());
  if (::linkat(AT_FDCWD, self.c_str(), dir, at.name.c_str(), AT_SYMLINK_FOLLOW) == 0) return Tried::kDone;
  int e = errno;
  if (e == ENOENT) {  // no /proc
    if (::linkat(file.get(), "", dir, at.name.c_str(), AT_EMPTY_PATH) == 0) return Tried::kDone;
    e = errno;
    if (e == ENOENT) return Tried::kUnsupported;  // nor the capability
  }
  *err = LinkFailed(dir, at, e, taken);
  return Tried::kFailed;
}

// Publishes text at the path through a temporary file of its own name beside it,
// ".<name>.<pid>-<n>.tmp", created with O_EXCL (which never opens what is there, a symbolic
// link included) and removed again whatever happens.
Err PublishNamed(int dir, const Place& at, const std::string& text, const RegularFile* empty, bool* taken) {
  std::string tmp;
  UniqueFd file;
  for (int n = 0; !file && n < 100; ++n) {
    tmp = "." + at.name + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
    file.reset(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file && errno != EEXIST) break;
  }
  if (!file) return PersistFailed(OSError("open", at.path, errno));
  struct Removed {
    int dir;
    const std::string& name;
    ~Removed() { ::unlinkat(dir, name.c_str(), 0); }
  } removed{dir, tmp};
  if (Err err = WriteDown(file.get(), text, at.path)) return err;
  // Closed here and checked: a failing close is a failed write.
  if (::close(file.release()) != 0) return PersistFailed(OSError("close", at.path, errno));
  if (Err err = ClearEmpty(dir, at, empty)) return err;
  if (::linkat(dir, tmp.c_str(), dir, at.name.c_str(), 0) != 0) return LinkFailed(dir, at, errno, taken);
  return nullptr;
}

// Writes a new identifier to path, where nothing may be but `empty`, the empty file read there
// (null: nothing was). Sets *taken when another file came to the path meanwhile.
Result<std::string> Create(const std::string& path, const RandomSource& random, const RegularFile* empty,
                           bool* taken) {
  auto id = NewRandomUUID(random);
  if (id.err) return {{}, StatusErr(Code::kInternal, "failed to generate id for server: " + id.err->Error())};
  const std::string text = id.value.String();

  // The folder held for every step, so that the file and its link are in the same one.
  const Place at(path);
  UniqueFd dir(::open(at.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return {{}, PersistFailed(OSError("open", path, errno))};
  Err err;
  const Tried tried = PublishUnnamed(dir.get(), at, text, empty, taken, &err);
  if (tried == Tried::kUnsupported) err = PublishNamed(dir.get(), at, text, empty, taken);
  if (err) return {{}, err};
  // The new name on disk too, as far as the folder lets us: the file itself already is.
  UniqueFd flushed(::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (flushed) (void)::fsync(flushed.get());
  return {text, nullptr};
}

}  // namespace

Result<std::string> LoadServerID(const std::string& path, const RandomSource& random) {
  auto file = ReadRegularFile(path, kServerIDFileLimit, kSetting);
  if (!file.err && !file.value.content.empty()) return Parsed(file.value.content);
  if (file.err && !IsAbsent(file.err)) return {{}, ReadFailed(file.err)};

  // Nothing there, or an empty file (what an interrupted creation of an older build left).
  bool taken = false;
  auto created = Create(path, random, file.err ? nullptr : &file.value, &taken);
  if (!taken) return created;
  // Another process created the file meanwhile: its identifier holds.
  auto again = ReadRegularFile(path, kServerIDFileLimit, kSetting);
  if (again.err || again.value.content.empty()) return created;
  return Parsed(again.value.content);
}

Result<std::string> CreateServerID(const std::string& path, const RandomSource& random) {
  return Create(path, random, nullptr, nullptr);
}

}  // namespace qv::config
