#include "support/serve_client.hpp"

#include <signal.h>

#include <chrono>

namespace fw::test {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr std::string_view kAddressPrefix = "Fenwara: http://127.0.0.1:";

}  // namespace

Result<std::unique_ptr<ServeClient>> ServeClient::start(const std::filesystem::path& home) {
  std::unique_ptr<ServeClient> client(new ServeClient());
  client->home_ = home;
  std::filesystem::create_directories(home / "data");
  std::filesystem::create_directories(home / "config");
  client->process_ = std::make_unique<ChildProcess>(
      fenwara_binary(), std::vector<std::string>{"--serve", "--port", "0"},
      std::map<std::string, std::string>{{"HOME", home.string()},
                                         {"XDG_DATA_HOME", (home / "data").string()},
                                         {"XDG_CONFIG_HOME", (home / "config").string()},
                                         {"GSETTINGS_BACKEND", "memory"}});

  // Later output is not read: the program prints nothing more on success.
  const auto line = client->process_->read_line(kStartTimeout);
  if (!line) return fail("no address line within the time-out: " + client->process_->error_output());
  if (!line->starts_with(kAddressPrefix)) return fail("unexpected first line: " + *line);
  const std::string rest = line->substr(kAddressPrefix.size());
  const auto slash = rest.find("/?token=");
  if (slash == std::string::npos) return fail("no token in: " + *line);
  client->port_ = std::stoi(rest.substr(0, slash));
  client->token_ = rest.substr(slash + 8);
  return client;
}

ServeClient::~ServeClient() {
  // A polite stop first; the process object kills what is left.
  process_->kill(SIGTERM);
  process_->wait(std::chrono::seconds(5));
}

std::filesystem::path ServeClient::data_dir() const { return home_ / "data" / "com.tolmerin.fenwara"; }

ServeReply ServeClient::invoke(const std::string& command, const Json& args) {
  return invoke_with_token(command, args, token_);
}

ServeReply ServeClient::invoke_with_token(const std::string& command, const Json& args, const std::string& token) {
  auto response = post(command, args.dump(), {{"X-Fenwara-Token", token}});
  if (!response) return ServeReply{0, httplib::to_string(response.error())};
  return ServeReply{response->status, response->body};
}

httplib::Result ServeClient::post(const std::string& command, const std::string& body,
                                  const httplib::Headers& headers) const {
  httplib::Client http("127.0.0.1", port_);
  http.set_connection_timeout(5);
  http.set_read_timeout(60);
  return http.Post("/invoke/" + command, headers, body, "application/json");
}

}  // namespace fw::test
