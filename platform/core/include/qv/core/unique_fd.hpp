#pragma once
// A file descriptor that its owner closes when it goes.
#include <unistd.h>

namespace qv {

struct UniqueFd {
  int fd = -1;  // -1: none
  UniqueFd() = default;
  explicit UniqueFd(int f) : fd(f) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace qv
