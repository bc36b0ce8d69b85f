// The plugin's process entry: one Plugin, served to the SPIRE server as its UpstreamAuthority
// plugin and as the Config service, logging through the default logger until the host hands
// over its own.
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>

#include "quorvane/storage.hpp"
#include "qv/log/log.hpp"
#include "qv/pluginsdk/serve.hpp"
#include "server/upstream-authority/pca.hpp"

#ifdef QV_UA_TEST_HOOKS
// Only the test build of the plugin reads these variables; the released binary has none of
// this code. They shorten the plugin's fixed timings and point the Azure identity at a
// loopback stand-in, so that the end-to-end tests run the whole process in seconds:
//   QV_TEST_AUTH_INTERVAL_MS     token renewal interval (the routine's tick becomes 50 ms)
//   QV_TEST_AUTH_RETRY_MS        wait before the first retry of a failed renewal (the waits
//                                then double, up to ten times this)
//   QV_TEST_PRUNE_PERIOD_MS      period of the JWT key pruning cycles
//   QV_TEST_RECHECK_UNIT_MS      what a second is in the key store's recheck schedule
//   QV_TEST_READ_PERIOD_MS       period of the key store's reads of the JWT key secret
//   QV_TEST_AZURE_ENDPOINT       base URL in place of the instance metadata address
//   QV_TEST_AZURE_RETRY_UNIT_MS  unit of the Azure retry sleeps
//   QV_TEST_DROP_CONNECTIONS     a file: once it is there, the plugin shuts down the connections
//                                accepted on its socket, as a transport error ends one, writes
//                                how many into the file and renames it to the name with ".done"
//                                added
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cloudprovider/azure/cloud_id.hpp"
#include "common/authentication/authentication.hpp"

namespace {
long EnvMillis(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return 0;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  return (end != nullptr && *end == '\0' && n > 0) ? n : 0;
}
// Shuts down each connection accepted on a socket of the process (a Unix stream socket that
// does not listen and whose own address is a path, the listener's); how many.
int DropAcceptedConnections() {
  int dropped = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_un addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sun_family != AF_UNIX ||
        len <= offsetof(sockaddr_un, sun_path) || addr.sun_path[0] == '\0')
      continue;
    int type = 0, listening = 1;
    socklen_t size = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) continue;
    size = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening) continue;
    if (::shutdown(fd, SHUT_RDWR) == 0) ++dropped;
  }
  return dropped;
}
void DropConnectionsOnFile(const std::string& path) {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!std::filesystem::exists(path)) continue;
    const int dropped = DropAcceptedConnections();
    std::ofstream(path) << dropped << "\n";
    std::rename(path.c_str(), (path + ".done").c_str());
  }
}
void ApplyTestHooks(qv::ua::PluginOptions& options) {
  using std::chrono::milliseconds;
  if (long ms = EnvMillis("QV_TEST_AUTH_INTERVAL_MS")) {
    options.authentication.interval = milliseconds(ms);
    options.authentication.tick = milliseconds(50);
  }
  if (long ms = EnvMillis("QV_TEST_AUTH_RETRY_MS")) {
    options.authentication.retry_first = milliseconds(ms);
    options.authentication.retry_max = milliseconds(10 * ms);
  }
  if (long ms = EnvMillis("QV_TEST_PRUNE_PERIOD_MS")) options.key_store.prune_period = milliseconds(ms);
  if (long ms = EnvMillis("QV_TEST_READ_PERIOD_MS")) options.key_store.read_period = milliseconds(ms);
  quorvane::cloudprovider::azure::Options azure;
  if (const char* url = std::getenv("QV_TEST_AZURE_ENDPOINT")) azure.endpoint = url;
  if (long ms = EnvMillis("QV_TEST_AZURE_RETRY_UNIT_MS")) azure.retry_unit = milliseconds(ms);
  options.authentication.cloud = qv::authentication::PlatformCloudIdentitySources(azure);
  if (long ms = EnvMillis("QV_TEST_RECHECK_UNIT_MS"))
    for (auto& after : options.key_store.recheck_after) after = after * ms / 1000;
  // Its thread only looks at files and sockets: it may run beside the framework's start.
  if (const char* path = std::getenv("QV_TEST_DROP_CONNECTIONS")) std::thread(DropConnectionsOnFile, std::string(path)).detach();
}
}  // namespace
#endif

namespace ua = spire::plugin::server::upstreamauthority::v1;
namespace cfg = spire::service::common::config::v1;

// What the codec keeps between answers. The plugin reads few answers, and only one large one:
// the JWT key document, which grows with every publish until the pruning cycle and is read on
// whichever gRPC thread serves the publish. The codec keeps its parser sized for the largest
// answer it read below a quarter of this on each thread, about fifteen times the answer;
// above it, the parser is given back after the answer.
constexpr std::size_t kPluginCodecCache = std::size_t{256} << 10;

int main() {
  quorvane::SetCodecCache(kPluginCodecCache);
  qv::ua::PluginOptions plugin_options;
#ifdef QV_UA_TEST_HOOKS
  ApplyTestHooks(plugin_options);
#endif
  // Lives until the process ends: the framework serves it from its own threads, and on the
  // host's Shutdown, or once the host is gone, stops its work and ends the process.
  static qv::ua::Plugin* plugin = new qv::ua::Plugin(qv::log::Default(), std::move(plugin_options));
  qv::pluginsdk::ServeOptions options;
  options.services = {qv::pluginsdk::Register<ua::UpstreamAuthority>(plugin),
                      qv::pluginsdk::Register<cfg::Config>(plugin)};
  options.set_logger = [](qv::log::LoggerPtr logger) { plugin->SetLogger(std::move(logger)); };
  options.stop = [] { plugin->Stop(); };
  return qv::pluginsdk::Serve(std::move(options));
}
