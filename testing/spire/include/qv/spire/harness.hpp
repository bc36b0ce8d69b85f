#pragma once
// Runs the plugin under real SPIRE servers and agents on loopback, for the tests and the
// benchmarks: processes started with their output in a log file and stopped whatever happens,
// the servers' and agents' configuration files, their command line, a TCP relay that can be
// stopped and slowed, a PostgreSQL cluster of its own, and the stand-in gateway read through its
// REST API as any client of the service would.
//
// The SPIRE binaries come from scripts/spire.sh (build-spire/bin, or QV_SPIRE_BIN_DIR).
#include <sys/types.h>

#include <atomic>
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

#include <nlohmann/json.hpp>

#include "qv/core/unique_fd.hpp"
#include "qv/standin/gateway.hpp"
#include "qv/standin/pki_secrets.hpp"

namespace qv::spire {

using std::chrono::milliseconds;
using Env = std::map<std::string, std::optional<std::string>>;  // nullopt: removed

// The folder of spire-server and spire-agent: QV_SPIRE_BIN_DIR, else the default given; "" when
// either binary is missing there.
std::string FindSpireBinaries(const std::string& default_dir);

// A temporary folder (short, since it holds Unix sockets), removed with its content.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "qv-spire");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
// Lowercase hexadecimal SHA-256 of a file's content.
std::string FileSHA256(const std::string& path);
// A TCP port of 127.0.0.1 that nothing listens on at the moment, and that the kernel does not
// hand out by itself (below its range of ports for bind(0) and outgoing connections).
int FreePort();
// The resident memory of a process, in bytes (0 when it is gone).
long ResidentBytes(pid_t pid);
// Polls cond every few milliseconds until it holds or the deadline passes.
bool WaitFor(const std::function<bool()>& cond, milliseconds deadline, milliseconds every = milliseconds(50));

struct Result {
  int code = -1;  // exit status; -1 when it did not end in time or could not start
  std::string out;
  std::string err;
  std::string Both() const { return out + err; }
};
// Runs argv to its end (killed after timeout), with env applied to this process's environment.
Result Run(const std::vector<std::string>& argv, milliseconds timeout = milliseconds(60000), const Env& env = {});

// A process started in a group of its own, its standard output and error appended to log.
// Stopped (SIGTERM, then SIGKILL after grace) when it ends, and killed if this process ends first.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::string& log, const Env& env = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  pid_t pid() const { return pid_; }
  bool Running();
  // Stops the process and waits for it; its exit status (-1 when killed by a signal).
  int Stop(milliseconds grace = milliseconds(10000));
  // Kills the process alone (SIGKILL) and reaps it; the rest of its group is left as it is,
  // and Stop no longer ends it.
  void Kill();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool group_left_ = false;
  int status_ = 0;
};

// A TCP relay from a port of 127.0.0.1 to another, each answer (from the target) held back
// `delay`: the first bytes the target sends after the client sent a request on that connection
// wait, and the rest of that answer goes on as it comes, however the target wrote it (headers and
// body apart or together), so that a slow target is equally slow for every answer. Stop() stops
// listening and closes every connection through it; the port stays the relay's, bound, refusing
// connections, and no other socket of the machine can bind it meanwhile, with SO_REUSEADDR or
// without. Start() listens on the same port again, and throws when it cannot. Hold() keeps every
// answer back from then on, as a gateway that takes its time does, until Release() or Stop(): a
// relay started again holds nothing until the next Hold().
class Relay {
 public:
  explicit Relay(int target_port, milliseconds delay = milliseconds(0));
  ~Relay();
  int Port() const { return port_; }
  void Start();
  void Stop();
  void Hold();
  void Release();

 private:
  // One connection through the relay: the client's socket and the target's, which the pumps use
  // while they run.
  struct Connection {
    qv::UniqueFd client;
    qv::UniqueFd upstream;
    bool answer_due = false;  // the client sent bytes the target has not begun to answer; under mu_
  };
  void Accept();
  // Copies what one side sends to the other: the target's answers (answers) or the client's
  // requests.
  void Pump(Connection& c, bool answers);

  int target_;
  milliseconds delay_;
  int port_ = 0;
  std::atomic<bool> running_{false};
  qv::UniqueFd listener_;  // bound to port_ from the constructor on; listening while running_
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<std::thread> pumps_;
  std::condition_variable released_;  // Release(), Stop()
  bool held_ = false;
};

// A PostgreSQL cluster of its own on 127.0.0.1 (initdb and postgres of Debian's package), with
// one database "spire". Run as the "postgres" user when this process is root.
class Postgres {
 public:
  Postgres();
  ~Postgres();
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  std::string ConnectionString() const;

 private:
  std::vector<std::string> As(std::vector<std::string> argv) const;
  TempDir dir_{"qv-pg"};
  std::unique_ptr<Process> server_;
  std::string bin_;
  int port_ = 0;
  bool ok_ = false;
  std::string error_;
};

// The stand-in gateway at /v2 with one access key, a PKI issuer and the static secrets, and
// what a client of the service reads from it.
struct Gateway {
  static constexpr char kAccessID[] = "p-spire-0001";
  static constexpr char kAccessKey[] = "ak-spire-Qm4t9Vx2";
  static constexpr char kIssuer[] = "spire-ca";
  static constexpr char kSecretName[] = "spire-ca-jwt-keys";

  explicit Gateway(bool intermediate = false);
  std::string URL() const { return gw.URL(); }
  int Port() const { return gw.Port(); }
  // The static secret's value, read by logging in and asking for it; nullopt when it cannot be
  // read (absent, or the gateway refuses).
  std::optional<std::string> ReadSecret(const std::string& name = kSecretName) const;
  // The key IDs of the JWT key document in the secret, in its order.
  std::vector<std::string> SecretKeyIDs(const std::string& name = kSecretName) const;

  qv::standin::Gateway gw;
  std::shared_ptr<qv::standin::PKIService> pki;
  std::shared_ptr<qv::standin::SecretStore> secrets;
};

// The UpstreamAuthority's configuration as the tests give it.
nlohmann::ordered_json PluginData(const std::string& gateway_url);

struct ServerOptions {
  std::string trust_domain = "example.org";
  std::string ca_key_type = "ec-p256";
  std::string jwt_key_type = "ec-p256";
  std::string ca_ttl = "24h";
  std::string key_manager = "memory";  // or "disk"
  std::string datastore;               // connection string of PostgreSQL; "": SQLite in the server's folder
  nlohmann::ordered_json plugin_data;  // required
  Env env;                             // added to the server's environment (the plugin inherits it)
  // The plugin's configuration as SPIRE's plugin_data_file: plugin_data written as JSON to a file
  // in the server's folder, which SPIRE reads and hands the plugin as it is.
  bool plugin_data_in_file = false;
};

// A SPIRE server in a folder of its own (configuration, data, socket, log), with the plugin as
// its UpstreamAuthority "quorvane". The plugin's sanitizer reports go to files in the folder.
class Server {
 public:
  Server(std::string bin_dir, std::string plugin, std::string dir, ServerOptions options);
  ~Server();

  // Writes the configuration and starts the server (again, after Stop).
  void Start();
  // Waits until the health check passes; false when the deadline passes, or at once when the
  // server's process ends (Ended() then says how).
  bool WaitHealthy(milliseconds deadline = milliseconds(90000));
  bool Healthy() const;
  // Whether the server's process runs; a process that ended is noted (Ended()).
  bool Running();
  // Waits for the server's process to end by itself, as a test that expects it to; its exit
  // status, or nullopt on time-out.
  std::optional<int> WaitExit(milliseconds deadline);
  // Stops the server; a process that had already ended by itself is noted (Ended()).
  void Stop();
  // Kills the server's process alone (SIGKILL), as a crash or the OOM killer does, and reaps
  // it; its process group, whose id it returns, is left as it is: what the server started ends
  // by itself or not at all (the caller ends what is left), and the next Start does not end it.
  pid_t Kill();
  // "" unless the process ended without being stopped and without WaitExit expecting it: then
  // how it ended ("exited with status 2", "was killed by a signal") and the log's last lines.
  std::string Ended() const;

  // SPIRE's reconfiguration, as an operator runs it on a server whose plugin configuration is
  // in its plugin_data_file: the file rewritten with plugin_data, then SIGUSR1 to the server.
  // What the server logged of it: "Plugin reconfigured", "Failed to reconfigure plugin", or ""
  // when it said neither within the deadline.
  std::string Reconfigure(nlohmann::ordered_json plugin_data, milliseconds deadline = milliseconds(30000));
  // Reconfigure in two steps, for a test that holds the plugin's Configure (its login at the
  // gateway) and does more meanwhile: BeginReconfigure rewrites the file and signals the server
  // (`signalled` false when there is no process to signal); AwaitReconfigured then says what the
  // server logged of that reconfiguration, as Reconfigure does.
  struct Reconfiguration {
    size_t done = 0, failed = 0;  // the server's lines of each outcome before the signal
    bool signalled = false;
  };
  Reconfiguration BeginReconfigure(nlohmann::ordered_json plugin_data);
  std::string AwaitReconfigured(const Reconfiguration& begun, milliseconds deadline = milliseconds(30000)) const;

  // spire-server <args...> -socketPath <this server's socket>.
  Result Cli(std::vector<std::string> args, milliseconds timeout = milliseconds(60000)) const;
  std::string Log() const { return ReadFile(log_); }
  // The log's last lines (at most `lines`).
  std::string LogTail(size_t lines = 30) const;
  const std::string& LogPath() const { return log_; }
  const std::string& Dir() const { return dir_; }
  const std::string& Socket() const { return socket_; }
  int Port() const { return port_; }
  // The server's process, and the plugin process it started (-1 when none).
  pid_t Pid() const;
  pid_t PluginPid() const;
  const ServerOptions& Options() const { return options_; }
  ServerOptions& MutableOptions() { return options_; }
  // Sanitizer reports written by the plugin processes this server started: "" when none.
  std::string SanitizerReports() const;

  // SPIRE gives a plugin 2 s from its Shutdown to exit, then kills it and logs that as an error
  // of the plugin ("plugin process exited" error="signal: killed"). A plugin that had stopped by
  // then loses only what follows its stop: the sanitizer build's leak check at its exit, which
  // a loaded machine can hold past 2 s. Such kills of this server's plugin processes so far:
  // the log line of each, and a note that says so, naming the process. A kill counts as one
  // where the process was seen in its leak check (every thread held by a tracer of its own)
  // before SPIRE logged that it gave up waiting ("plugin failed to exit gracefully", right
  // before its kill).
  struct ExitCutShort {
    std::string line;
    std::string note;
  };
  const std::vector<ExitCutShort>& ExitsCutShort() const { return cut_short_; }

 private:
  std::string Config() const;
  std::string PluginDataFile() const;
  void WritePluginDataFile() const;

  std::string bin_dir_, plugin_, dir_;
  ServerOptions options_;
  void NoteEnded();

  std::string socket_, log_;
  int port_;
  std::unique_ptr<Process> process_;
  bool exit_expected_ = false;
  std::string ended_;

  // The watch of the plugin's process while the server runs (see ExitsCutShort).
  struct ExitWatch;
  std::unique_ptr<ExitWatch> watch_;
  std::vector<ExitCutShort> cut_short_;
  // Once the server's process has ended: what its run's log and watch tell of the plugin's end.
  void EndRun();
};

// A SPIRE agent attested to a server by a join token, its Workload API on a socket of its own.
class Agent {
 public:
  Agent(std::string bin_dir, std::string dir, const Server& server, const std::string& bundle_pem, const std::string& join_token);
  ~Agent();
  void Start();
  // Waits until the health check passes; false when the deadline passes, or at once when the
  // agent's process ends.
  bool WaitHealthy(milliseconds deadline = milliseconds(60000));
  void Stop();
  // spire-agent <args...> -socketPath <the Workload API's socket>.
  Result Cli(std::vector<std::string> args, milliseconds timeout = milliseconds(60000)) const;
  std::string Log() const { return ReadFile(log_); }
  const std::string& LogPath() const { return log_; }
  const std::string& Socket() const { return socket_; }
  pid_t Pid() const { return process_ ? process_->pid() : -1; }

 private:
  std::string bin_dir_, dir_, socket_, admin_socket_, log_, config_;
  std::unique_ptr<Process> process_;
};

// ---- reading what the CLI answers and writes ----

// The PEM blocks of a text (each "-----BEGIN ...-----" to its END line, inclusive).
std::vector<std::string> PEMBlocks(const std::string& text);
// The join token of "spire-server token generate" ("" when it printed none).
std::string JoinToken(const std::string& generated);
// "spire-server bundle show -format spiffe" as JSON (the trust bundle's JWKS).
std::optional<nlohmann::json> BundleJWKS(const Server& server);
// The "kid"s of the bundle's JWT authorities, sorted.
std::vector<std::string> BundleJWTKeyIDs(const Server& server);
// The authority IDs "localauthority <kind> show" reports: {"active": id, "prepared": id, "old": id}
// (a state missing when it has none).
std::map<std::string, std::string> LocalAuthorities(const Server& server, const std::string& kind);
// The "kid" of a JWT's header.
std::string JWTKeyID(const std::string& jwt);
// A JWT's header (part 0) or claims (part 1) as JSON; null when it is not one.
nlohmann::json JWTPart(const std::string& jwt, int part);
// The live processes of a process group, by pid, with their names; zombies and the group's
// leader are left out. For a server's group (its pid): its plugins, and a wrapper that runs one.
std::map<pid_t, std::string> GroupProcesses(pid_t group);
// The lines of a server's log at level error from its UpstreamAuthority plugin: the plugin's
// own, and SPIRE's about the plugin's process.
std::vector<std::string> PluginErrorLines(const std::string& log);
// How often part occurs in text (without overlaps).
size_t Occurrences(const std::string& text, const std::string& part);
// The last lines of a text (at most `lines`).
std::string LastLines(const std::string& text, size_t lines);
// openssl verify of leaf against the anchors, with the intermediates given; "" when it verifies,
// else openssl's answer.
std::string OpenSSLVerify(const std::string& dir, const std::string& anchors_pem, const std::string& chain_pem,
                          bool partial_chain = false);

}  // namespace qv::spire
