#pragma once
// A logger that keeps its lines in memory: every level, in the line form a test reads.
#include <memory>
#include <utility>

#include "qv/log/log.hpp"

namespace qv::testsupport {

struct KeptLog {
  std::shared_ptr<log::MemorySink> sink = std::make_shared<log::MemorySink>();
  log::LoggerPtr logger;

  explicit KeptLog(log::Format format) {
    log::LoggerOptions o;
    o.format = format;
    o.level = log::Level::kTrace;
    o.sink = sink;
    logger = log::NewLogger(std::move(o));
  }
};

}  // namespace qv::testsupport
