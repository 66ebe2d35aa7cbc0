/*
 * Runs a Python SMTP server as a child process, with certificates made on the spot by openssl. The
 * constructor goes from the certificate files to the server start and gives up at the first step
 * that fails, leaving the reason in failure; ready tells whether the server can be used. From then
 * on the output folder is the link between the two processes: the server leaves each mail there as
 * an .eml file with its envelope in a .json file beside it, and the other methods list, decode or
 * delete them.
 */
#include "email/smtp_test_server.hpp"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>

namespace fw::test {

namespace fs = std::filesystem;

namespace {

// Addresses of this process's own on the loopback network, so that test
// processes running side by side each have their own port 587: the pid's
// 22 bits, whole (every 127/8 address binds, the ones ending in .0 too).
std::string loopback_address(unsigned high_bit) {
  const auto pid = static_cast<unsigned>(::getpid());
  return "127." + std::to_string(((pid >> 16) & 0x3F) | high_bit) + "." + std::to_string((pid >> 8) & 0xFF) + "." +
         std::to_string(pid & 0xFF);
}

// Runs openssl to its end: nothing when it succeeds, else the command and its error text.
std::string openssl(const std::vector<std::string>& args) {
  ChildProcess tool("/usr/bin/openssl", args, {});
  const auto code = tool.wait(std::chrono::minutes(1));
  // code is empty when the tool did not end in time; that does not equal 0 either, so a timeout is
  // reported as a failure too.
  if (code == 0) return "";
  std::string failure = "openssl";
  for (const auto& arg : args) failure += " " + arg;
  failure += code ? " exited with " + std::to_string(*code) : std::string(" did not end within a minute");
  return failure + ": " + tool.error_output();
}

}  // namespace

SmtpServer::SmtpServer() : host(loopback_address(0)), plain_host(loopback_address(0x80)) {
  const fs::path d = dir.path();
  outdir = d / "mail";
  fs::create_directories(outdir);
  // The client connects by address, so the matching certificate must name the IP. The other one
  // names a host nobody connects to.
  std::ofstream(d / "good.ext") << "subjectAltName=IP:" << host << "\nextendedKeyUsage=serverAuth\n";
  std::ofstream(d / "wrong.ext") << "subjectAltName=DNS:mail.example.test\nextendedKeyUsage=serverAuth\n";
  const auto at = [&](const std::string& name) { return (d / name).string(); };
  // A new key <name>.key with its request <name>.csr, or for the CA its own certificate.
  const auto new_key = [&](const std::string& name, const std::string& subject, bool self_signed) {
    std::vector<std::string> args{
        "req",     "-newkey",         "ec",    "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", at(name + ".key"), "-subj", subject};
    if (self_signed) {
      args.insert(args.end(), {"-x509", "-days", "2", "-out", at(name + ".crt")});
    } else {
      args.insert(args.end(), {"-out", at(name + ".csr")});
    }
    return args;
  };
  // <name>.crt signed by the CA, with the extensions of <name>.ext.
  const auto sign = [&](const std::string& name) {
    std::vector<std::string> args{"x509", "-req",       "-in",    at(name + ".csr"),
                                  "-CA",  at("ca.crt"), "-CAkey", at("ca.key")};
    args.insert(args.end(),
                {"-CAcreateserial", "-days", "2", "-extfile", at(name + ".ext"), "-out", at(name + ".crt")});
    return args;
  };
  // The order counts: signing reads the CA's certificate and key and the request made just before.
  for (const auto& args : {new_key("ca", "/CN=Fenwara Test CA", true), new_key("good", "/CN=" + host, false),
                           sign("good"), new_key("wrong", "/CN=mail.example.test", false), sign("wrong")}) {
    failure = openssl(args);
    // process is still null here, which the destructor checks.
    if (!failure.empty()) return;
  }
  ca_file = d / "ca.crt";
  process = std::make_unique<ChildProcess>(
      "/usr/bin/python3",
      std::vector<std::string>{std::string(FW_TESTS_DIR) + "/email/smtp_server.py", "serve", outdir.string(),
                               (d / "good.crt").string(), (d / "good.key").string(), (d / "wrong.crt").string(),
                               (d / "wrong.key").string(), host, plain_host, kUser, kPassword},
      std::map<std::string, std::string>{});
  // Waits for the server to announce itself, so that no test connects too early.
  const auto line = process->read_line(std::chrono::seconds(30));
  ready = line && *line == "READY";
  if (!ready) failure = process->error_output();
}
SmtpServer::~SmtpServer() {
  if (process) {
    process->kill(SIGTERM);
    process->wait(std::chrono::seconds(10));
  }
}

std::vector<fs::path> SmtpServer::messages() const {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(outdir)) {
    if (entry.path().extension() == ".eml") out.push_back(entry.path());
  }
  // The directory is read in no fixed order; sorting by name gives callers a stable first and last
  // mail.
  std::sort(out.begin(), out.end());
  return out;
}

Json SmtpServer::decode(const fs::path& eml) const {
  ChildProcess dump("/usr/bin/python3", {std::string(FW_TESTS_DIR) + "/email/smtp_server.py", "dump", eml.string()},
                    {});
  const auto line = dump.read_line(std::chrono::seconds(20));
  dump.wait(std::chrono::seconds(10));
  Json out = line ? Json::parse(*line) : Json();
  fs::path envelope = eml;
  envelope.replace_extension(".json");
  out["envelope"] = Json::parse(std::ifstream(envelope));
  return out;
}

void SmtpServer::clear() const {
  for (const auto& entry : fs::directory_iterator(outdir)) fs::remove(entry.path());
}

}  // namespace fw::test
