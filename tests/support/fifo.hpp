#pragma once
// A FIFO where a file is expected: a reader that opens it without O_NONBLOCK waits until a
// writer comes, so a test that gives one to the code under test must never wait on it for ever.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "qv/core/unique_fd.hpp"

namespace quorvane::testing {

// The result of `pending`, waited for at most 5 s. A reader that the FIFO at `fifo` still holds
// then is let go (a writer comes and goes, so that it reads an empty file), and the test fails.
template <class T>
T GetUnlessHeldByFIFO(std::future<T>& pending, const std::string& fifo, const std::string& who) {
  if (pending.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << who << " still reading the FIFO after 5 s";
    const qv::UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // closed again at once
  }
  return pending.get();
}

}  // namespace quorvane::testing
