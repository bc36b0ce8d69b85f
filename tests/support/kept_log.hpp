#pragma once
// A logger that keeps its lines in memory: every level, in the line form a test reads.
#include <memory>
#include <utility>

#include "qv/log/log.hpp"

namespace quorvane::testing {

struct KeptLog {
  std::shared_ptr<qv::log::MemorySink> sink = std::make_shared<qv::log::MemorySink>();
  qv::log::LoggerPtr logger;

  explicit KeptLog(qv::log::Format format) {
    qv::log::LoggerOptions o;
    o.format = format;
    o.level = qv::log::Level::kTrace;
    o.sink = sink;
    logger = qv::log::NewLogger(std::move(o));
  }
};

}  // namespace quorvane::testing
