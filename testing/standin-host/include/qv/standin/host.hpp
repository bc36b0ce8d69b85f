#pragma once
// A stand-in for the SPIRE server's side of the plugin protocol, for tests and for trying a
// plugin binary by hand. It does what the server does when it loads an external plugin:
// starts the binary with the cookie and the protocol variables, reads the handshake line,
// dials the socket (plaintext, or mutual TLS with a certificate of its own), opens the broker
// and stdio streams, calls Init, Configure and the UpstreamAuthority methods, Deinit, and
// stops the plugin through the controller. It reads the plugin's standard error as the
// server does and keeps every line, and records every line that would break the server's
// log reader (a non-text "@message", "@level" or "@timestamp", a timestamp in another layout).
// The plugin's sanitizer reports go to files in this process's report folder
// (qv::sanitizer::ProcessReportDir()); tests/support/sanitizer_reports.hpp fails a test by them.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/grpcpp.h>
#include <nlohmann/json.hpp>

#include "quorvane/qv/errors.hpp"
#include "qv/core/unique_fd.hpp"
#include "spire/plugin/server/upstreamauthority/v1/upstreamauthority.pb.h"
#include "spire/plugin/types/jwtkey.pb.h"

namespace qv::standin {

using std::chrono::milliseconds;

// ---- the host's reading of the plugin's standard error ----

// One line of the plugin's standard error as the host takes it.
struct LogEntry {
  std::string raw;           // the line as read (without the line break)
  bool json = false;         // taken as a JSON log record
  std::string level;         // the level the host logs it at: trace, debug, info, warn or error
  std::string message;       // "@message", or the raw line for lines that are not records
  std::string timestamp;     // "@timestamp" as written
  nlohmann::json fields = nlohmann::json::object();  // every other key of a record
};

// The host's timestamp layout: YYYY-MM-DDThh:mm:ss, exactly six fractional digits, then "Z"
// or "+hh:mm"/"-hh:mm".
bool ValidHostTimestamp(const std::string& ts);

// Takes one line as the host does. Appends to problems what would break the host: a record
// whose "@message", "@level" or "@timestamp" is not a text (the host crashes), a timestamp
// the host cannot parse, a level the host does not know.
LogEntry ParseLogLine(const std::string& line, std::vector<std::string>* problems);

// ---- the handshake line ----

struct Handshake {
  std::string raw;
  int core_version = 0;
  int app_version = 0;
  std::string network;
  std::string address;
  std::string protocol;
  std::string server_cert;  // field 6, empty when absent
  size_t field_count = 0;
};
qv::Result<Handshake> ParseHandshake(const std::string& line);

// ---- the host's certificate for mutual TLS ----

struct HostCert {
  std::string cert_pem;
  std::string key_pem;
};
// Self-signed ECDSA P-521 CA certificate for "localhost", client and server use.
qv::Result<HostCert> GenerateHostCert();
// PEM of a certificate given as unpadded standard Base64 of its DER form; checks that it names
// "localhost" as a DNS name.
qv::Result<std::string> ServerCertPem(const std::string& raw_base64_der);

// ---- the plugin process ----

struct StartOptions {
  std::string plugin_path;
  std::vector<std::string> args;
  // Set (a value) or unset (nullopt) on top of this process's environment and the host's
  // own variables.
  std::map<std::string, std::optional<std::string>> env;
  bool cookie = true;     // UpstreamAuthority=UpstreamAuthority
  bool auto_mtls = false;  // PLUGIN_CLIENT_CERT with a fresh host certificate
  // Use this host certificate instead of a fresh one (auto_mtls only).
  std::optional<HostCert> host_cert;
  milliseconds handshake_timeout{60000};
};

struct ExitStatus {
  bool exited = false;  // ended normally; code holds the status
  int code = -1;
  int signal = 0;       // the signal that ended it, when not exited
};

// How long the host waits, once the first response of a stream has come, for the plugin to
// end the stream, before it cancels the stream and reports it left open. The plugin ends each
// stream right after its one answer, so the wait costs nothing then; it is long so that a
// loaded machine does not make a prompt end look like a stream left open.
inline constexpr milliseconds kStreamEndWait{5000};

template <class Response>
struct StreamResult {
  std::optional<Response> first;  // the first response, when one came
  int responses = 0;              // how many came in all
  grpc::Status status;            // the stream's final status
  bool left_open = false;         // still open after the wait; the host side cancelled it
};

// The host service names the server announces in Init.
std::vector<std::string> ServerHostServiceNames();

class PluginHost {
 public:
  // Starts the process and the readers of its output; the handshake is not awaited.
  static qv::Result<std::unique_ptr<PluginHost>> Launch(StartOptions options);
  // Launch, ReadHandshake and Connect.
  static qv::Result<std::unique_ptr<PluginHost>> Start(StartOptions options);
  ~PluginHost();  // kills the process when it still runs

  // Waits for the first line of standard output and parses it.
  qv::Err ReadHandshake();
  // Dials the announced address (TLS when the options asked for it; the plugin's certificate
  // is taken from the handshake line), waits until connected, and opens the broker (offering
  // a host-service socket) and stdio streams.
  qv::Err Connect();

  const Handshake& handshake() const { return handshake_; }
  pid_t pid() const { return pid_; }
  std::shared_ptr<grpc::Channel> channel() const { return channel_; }
  const StartOptions& options() const { return options_; }

  qv::Result<std::vector<std::string>> Init(const std::vector<std::string>& host_service_names = ServerHostServiceNames());
  // deadline: the call's, as a host that gives up after it sets one; zero: none.
  grpc::Status Configure(const std::string& hcl, const std::string& trust_domain,
                         milliseconds deadline = milliseconds(0));
  StreamResult<spire::plugin::server::upstreamauthority::v1::MintX509CAResponse> MintX509CAAndSubscribe(
      const std::string& csr_der, int32_t preferred_ttl, milliseconds first_timeout = milliseconds(60000),
      milliseconds wait_after_first = kStreamEndWait);
  // The host allows 5 s for the first response.
  StreamResult<spire::plugin::server::upstreamauthority::v1::PublishJWTKeyResponse> PublishJWTKeyAndSubscribe(
      const spire::plugin::types::JWTKey& key, milliseconds first_timeout = milliseconds(5000),
      milliseconds wait_after_first = kStreamEndWait);
  grpc::Status Deinit();    // 10 s deadline, as the host
  // The controller's Shutdown. `sending`, where given, runs on this thread just before the call
  // goes out, its stub and context made: a test times the plugin's stop from there.
  grpc::Status Shutdown(const std::function<void()>& sending = nullptr);

  // The host's unload: Deinit, close the broker, Shutdown, wait `grace` (the host's 2 s), then
  // SIGKILL.
  struct StopResult {
    grpc::Status deinit;
    grpc::Status shutdown;
    bool killed = false;  // did not exit within the grace
    ExitStatus exit;
  };
  StopResult Stop(milliseconds grace = milliseconds(2000));

  // Waits for the process to end, and then (within the same time) for its standard output and
  // error to be read to their end.
  std::optional<ExitStatus> WaitExit(milliseconds timeout);
  void Kill();

  std::vector<LogEntry> Logs() const;
  std::vector<std::string> LogProblems() const;
  std::string RawStderr() const;
  // Waits until a log line matches.
  bool WaitForLog(const std::function<bool(const LogEntry&)>& match, milliseconds timeout) const;
  // Standard output after the handshake line (the host discards it).
  std::string StdoutAfterHandshake() const;
  // Data received over the stdio service, by channel (1 stdout, 2 stderr).
  std::string StdioData(int channel) const;
  bool WaitForStdio(int channel, const std::string& needle, milliseconds timeout) const;
  // Status of the broker stream once it ended (empty while open).
  std::optional<grpc::Status> BrokerStatus() const;

  // Ends the broker stream (as the host does before its Shutdown), and opens a new one.
  void CloseBroker();
  void OpenBroker();
  // Closes the broker and stdio streams and the connection, as a host that lets the plugin
  // go, and leaves the process running.
  void Disconnect();

 private:
  PluginHost() = default;
  void ReadStdout(qv::UniqueFd fd);
  void ReadStderr(qv::UniqueFd fd);
  void CloseStdio();

  StartOptions options_;
  HostCert host_cert_;
  pid_t pid_ = -1;
  std::optional<ExitStatus> exit_;

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool stdout_eof_ = false;
  bool stderr_eof_ = false;
  std::optional<std::string> first_line_;
  std::string stdout_rest_;
  std::vector<LogEntry> logs_;
  std::vector<std::string> problems_;
  std::string stderr_raw_;
  std::map<int, std::string> stdio_;
  std::optional<grpc::Status> broker_status_;

  std::thread stdout_thread_;
  std::thread stderr_thread_;

  Handshake handshake_;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<grpc::ClientContext> broker_ctx_;
  std::thread broker_thread_;
  std::unique_ptr<grpc::ClientContext> stdio_ctx_;
  std::thread stdio_thread_;
  std::mutex broker_mu_;
  std::function<void()> broker_writes_done_;
};

// The names the plugin's reflection service lists.
qv::Result<std::vector<std::string>> ListServicesByReflection(const std::shared_ptr<grpc::Channel>& channel);

}  // namespace qv::standin
