#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/config/config.hpp"
#include "qv/status.hpp"

namespace qv::config {
namespace {

std::string OSError(const char* op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + std::strerror(err);
}

}  // namespace

Result<std::string> LoadServerID(const std::string& path, const RandomSource& random) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) return CreateServerID(path, random);
    return {{}, StatusErr(Code::kInternal, "failed to read server id from path: " + OSError("open", path, err))};
  }
  std::string content;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return {{}, StatusErr(Code::kInternal, "failed to read server id from path: " + OSError("read", path, err))};
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);

  auto id = ParseUUID(content);
  if (id.err) return {{}, StatusErr(Code::kInternal, "failed to parse server id from path: " + id.err->Error())};
  return {id.value.String(), nullptr};
}

Result<std::string> CreateServerID(const std::string& path, const RandomSource& random) {
  auto id = NewRandomUUID(random);
  if (id.err) return {{}, StatusErr(Code::kInternal, "failed to generate id for server: " + id.err->Error())};
  const std::string text = id.value.String();

  auto fail = [&](const char* op, int err) -> Result<std::string> {
    return {{}, StatusErr(Code::kInternal, "failed to persist server id on path: " + OSError(op, path, err))};
  };
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail("open", errno);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail("write", err);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return fail("close", errno);
  return {text, nullptr};
}

}  // namespace qv::config
