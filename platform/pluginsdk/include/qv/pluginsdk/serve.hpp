#pragma once
// The plugin side of the SPIRE plugin protocol. The process entry registers its gRPC
// services and calls Serve, which
//   - checks the handshake cookie (on a mismatch: the "This binary is a plugin..." notice on
//     standard error, and Serve returns 1),
//   - picks the protocol version from PLUGIN_PROTOCOL_VERSIONS,
//   - listens on a Unix-domain socket (PLUGIN_UNIX_SOCKET_DIR, else TMPDIR, else /tmp; a fresh
//     "plugin..." name; mode 0600, or 0660 with the group of PLUGIN_UNIX_SOCKET_GROUP), with
//     mutual TLS when the host sets PLUGIN_CLIENT_CERT,
//   - announces the socket with the handshake line on standard output,
//   - serves the caller's services beside the framework's own (Init, health, reflection,
//     broker, controller, stdio),
//   - carries what is later written to standard output and standard error to the host through
//     the stdio service, while log lines keep going to the original standard error,
//   - ignores interrupt signals (logging each one at trace level),
// until the host stops the plugin through the controller's Shutdown, SIGTERM or SIGHUP asks it
// to stop (unless the process started with that signal ignored), or the host is gone: nothing
// reads the plugin's standard output any more (the host's end of the pipe is closed, whatever
// wrappers or namespaces stand between), or the process that started the plugin ended (a
// wrapper between the host and the plugin included). A parent-death signal that the launcher
// set is kept: the plugin sends it to itself once its parent has ended. Nothing else ends the
// plugin: a connection or a broker stream that the host closes while it lives is answered by
// serving the host's next connection on the same socket. Either way the plugin's own work is
// stopped (ServeOptions::stop), the socket removed and the process ended.
//
// Use from main, before any output and before starting threads of one's own:
//   static Plugin plugin(qv::log::Default());     // implements both generated services
//   qv::pluginsdk::ServeOptions o;
//   o.services = {qv::pluginsdk::Register<ua::UpstreamAuthority>(&plugin),
//                 qv::pluginsdk::Register<cfg::Config>(&plugin)};
//   o.set_logger = [](qv::log::LoggerPtr l) { plugin.SetLogger(std::move(l)); };
//   return qv::pluginsdk::Serve(std::move(o));
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <grpcpp/impl/service_type.h>

#include "qv/log/log.hpp"

namespace qv::pluginsdk {

// One of the plugin's own services.
struct ServiceRegistration {
  grpc::Service* service = nullptr;  // not owned; must live as long as the process
  std::string name;                  // full gRPC name, e.g. "spire.service.common.config.v1.Config"
};

// Registration of a generated service: Register<UpstreamAuthority>(impl), where impl derives
// from UpstreamAuthority::Service.
template <class GeneratedService>
ServiceRegistration Register(typename GeneratedService::Service* impl) {
  return ServiceRegistration{impl, GeneratedService::service_full_name()};
}

struct ServeOptions {
  // The plugin type: the name and the value of the handshake cookie variable.
  std::string plugin_type = "UpstreamAuthority";
  // The plugin's services, the plugin-type service first. Their names are the Init answer.
  std::vector<ServiceRegistration> services;
  // Called once, during the host's Init, with the host-connected logger (JSON lines on
  // standard error, lowest level trace).
  std::function<void(qv::log::LoggerPtr)> set_logger;
  // Called on the host's Deinit, before the plugin is unloaded. Optional.
  std::function<void()> deinit;
  // Called once as the process ends (after the host's Shutdown, a stop by a signal, or once
  // the host is gone), beside the stop of the gRPC server, to stop the plugin's background
  // work. Optional. The process ends 1.5 s later at the latest, whether or not it has returned.
  std::function<void()> stop;
  // The logger of the framework's own lines until the host's logger arrives; null: the
  // process's default logger.
  qv::log::LoggerPtr logger;
};

// Serves the host as described above. Returns 1 when the plugin cannot start (cookie
// mismatch, socket or TLS set-up failure); after the host's Shutdown, or once the host is
// gone, it ends the process with status 0, and after SIGTERM or SIGHUP by that signal (as the
// first process of a PID namespace, which cannot end by its own signal: with status 128 + the
// signal's number); it does not return.
int Serve(ServeOptions options);

// ---- parts of the protocol, exposed for tests ----

// The cookie notice, three lines, each ending in a line break.
extern const char kCookieNotice[];

// The protocol version to speak, given the host's PLUGIN_PROTOCOL_VERSIONS (comma-separated;
// null when unset) and the versions we support: the highest common one; when there is none,
// our lowest, so that the host reports the mismatch. Entries that are not numbers are skipped.
int NegotiateProtocolVersion(const char* host_versions, const std::vector<int>& supported);

// The directory for the plugin's socket: PLUGIN_UNIX_SOCKET_DIR, else TMPDIR, else /tmp
// (empty values count as unset).
std::string SocketDirectory();

// "1|<app>|unix|<path>|grpc|<cert>" without the line break.
std::string HandshakeLine(int app_version, const std::string& socket_path, const std::string& server_cert);

}  // namespace qv::pluginsdk
