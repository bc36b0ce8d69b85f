// standin-host: starts a plugin binary as the SPIRE server would, configures it from an HCL
// file and prints the plugin's log as the server reads it.
//
//   standin-host --config FILE [--trust-domain NAME] [--mtls] [--env KEY=VALUE]... [--hold]
//                PLUGIN [ARG...]
//
// Exit status 0 when the plugin loaded, took the configuration and wrote only log lines the
// server can read; 1 otherwise. With --hold it keeps the plugin loaded after Configure (having
// printed "holding") until it is killed, as a server that runs on.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "qv/standin/host.hpp"

namespace {

int Usage() {
  std::cerr << "usage: standin-host --config FILE [--trust-domain NAME] [--mtls] [--env KEY=VALUE]... [--hold] PLUGIN "
               "[ARG...]\n";
  return 2;
}

void PrintLog(const qv::standin::PluginHost& host) {
  std::cout << "--- plugin log ---\n";
  for (const auto& e : host.Logs()) {
    std::cout << e.level << (e.json ? " " : " (plain) ") << e.message;
    if (e.json && !e.fields.empty()) std::cout << " " << e.fields.dump();
    std::cout << "\n";
  }
  auto problems = host.LogProblems();
  for (const auto& p : problems) std::cout << "LOG PROBLEM: " << p << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  qv::standin::StartOptions opts;
  std::string config_path, trust_domain = "example.org";
  bool hold = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--config" && i + 1 < argc) config_path = argv[++i];
    else if (a == "--trust-domain" && i + 1 < argc) trust_domain = argv[++i];
    else if (a == "--mtls") opts.auto_mtls = true;
    else if (a == "--hold") hold = true;
    else if (a == "--env" && i + 1 < argc) {
      std::string kv = argv[++i];
      size_t eq = kv.find('=');
      if (eq == std::string::npos) return Usage();
      opts.env[kv.substr(0, eq)] = kv.substr(eq + 1);
    } else if (!a.empty() && a[0] == '-') return Usage();
    else break;
  }
  if (config_path.empty() || i >= argc) return Usage();
  opts.plugin_path = argv[i++];
  for (; i < argc; ++i) opts.args.push_back(argv[i]);

  std::ifstream in(config_path);
  if (!in) {
    std::cerr << "cannot read " << config_path << "\n";
    return 1;
  }
  std::stringstream hcl;
  hcl << in.rdbuf();

  auto started = qv::standin::PluginHost::Start(opts);
  if (started.err) {
    std::cerr << "failed to start plugin: " << started.err->Error() << "\n";
    return 1;
  }
  auto& host = *started.value;
  std::cout << "handshake: " << host.handshake().raw << "\n";
  std::cout << "process: " << host.pid() << "\n";
  bool ok = true;
  auto names = host.Init();
  if (names.err) {
    std::cout << names.err->Error() << "\n";
    ok = false;
  } else {
    std::cout << "plugin services:";
    for (const auto& n : names.value) std::cout << " " << n;
    std::cout << "\n";
    grpc::Status st = host.Configure(hcl.str(), trust_domain);
    std::cout << "configure: " << (st.ok() ? "OK" : "code " + std::to_string(st.error_code()) + ": " + st.error_message())
              << "\n";
    ok = st.ok();
  }
  if (hold && ok) {
    std::cout << "holding" << std::endl;
    for (;;) ::pause();
  }
  auto stop = host.Stop();
  std::cout << "deinit: " << (stop.deinit.ok() ? "OK" : stop.deinit.error_message()) << "\n";
  std::cout << "exit: "
            << (stop.exit.exited ? "status " + std::to_string(stop.exit.code) : "signal " + std::to_string(stop.exit.signal))
            << (stop.killed ? " (killed: plugin failed to exit gracefully)" : "") << "\n";
  PrintLog(host);
  if (!host.LogProblems().empty() || stop.killed) ok = false;
  return ok ? 0 : 1;
}
