// The server-ID file. It is read like any file a setting names (a regular file, at most
// kServerIDFileLimit bytes, opened without blocking), and created only where nothing is: the
// identifier is written to a temporary file of its own in the same folder, flushed to disk, and
// linked into place, which never replaces what is at the path and never follows a symbolic
// link. So a failure (a full disk, a process killed halfway) leaves no partial file behind, a
// symbolic link planted at the path is never written through, and no existing file is ever
// truncated.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/config/config.hpp"
#include "qv/core/regular_file.hpp"
#include "qv/core/status.hpp"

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

// The folder of path ("." for a bare name), for flushing the new name to disk.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary name beside path: ".<name>.<pid>-<n>.tmp".
std::string TempName(const std::string& path, int n) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
}

// Writes a new identifier to path, where nothing may be but `empty`, the empty file read there
// (null: nothing was). Sets *taken when another file came to the path meanwhile.
Result<std::string> Create(const std::string& path, const RandomSource& random, const RegularFile* empty,
                           bool* taken) {
  auto id = NewRandomUUID(random);
  if (id.err) return {{}, StatusErr(Code::kInternal, "failed to generate id for server: " + id.err->Error())};
  const std::string text = id.value.String();

  // O_EXCL with O_CREAT creates the file or fails; it never opens what is there, a symbolic
  // link included (O_NOFOLLOW says so once more).
  std::string tmp;
  int fd = -1;
  for (int n = 0; fd < 0 && n < 100; ++n) {
    tmp = TempName(path, n);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return {{}, PersistFailed(OSError("open", path, errno))};
  auto discard = [&](const char* op, int err) -> Result<std::string> {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return {{}, PersistFailed(OSError(op, path, err))};
  };
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return discard("write", errno);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return discard("fsync", errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return discard("close", errno);

  // The empty file gives way, as long as it is still the one read and still empty: never a
  // symbolic link, never a file with content.
  if (empty != nullptr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && st.st_dev == empty->device &&
        st.st_ino == empty->inode && ::unlink(path.c_str()) != 0 && errno != ENOENT)
      return discard("unlink", errno);
  }

  // A link never replaces what is at the path, and a symbolic link there is not followed.
  if (::link(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    if (err == EEXIST) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return {{}, PersistFailed(std::string(kSetting) + " \"" + path +
                                  "\" is a symbolic link: a new server id is never written through one")};
      if (taken != nullptr) *taken = true;
    }
    return {{}, PersistFailed(OSError("link", path, err))};
  }
  ::unlink(tmp.c_str());
  // The new name on disk too, as far as the folder lets us: the file itself already is.
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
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
