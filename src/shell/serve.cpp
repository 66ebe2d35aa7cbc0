#include "shell/serve.hpp"

#include <httplib.h>

#include <iostream>
#include <string>

#include "lib/command_worker.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "util/secrets.hpp"

namespace fw::shell {

namespace {

std::string inject_bridge(std::string html) {
  const std::string tag = "<script>" + bridge_script("") + "</script>";
  auto head = html.find("<head>");
  if (head == std::string::npos) return tag + html;
  html.insert(head + 6, tag);
  return html;
}

}  // namespace

int run_serve(AppState& state, std::uint16_t port) {
  httplib::Server server;
  const auto made = random_hex(40);
  if (!made) {
    std::cerr << "Impossible de tirer le jeton de session : " << made.error() << std::endl;
    return 1;
  }
  const std::string token = *made;
  int bound_port = port;
  CommandWorker worker(&state, [&state](const std::string& name, const std::string& args) {
    return run_bridge_command(state, name, args);
  });

  // Only our own host names: a page of another site cannot reach us by rebinding a name.
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    const std::string suffix = ":" + std::to_string(bound_port);
    if (host != "127.0.0.1" + suffix && host != "localhost" + suffix) {
      res.status = 403;
      res.set_content("Hôte refusé", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.Post(R"(/invoke/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
    if (!same_secret(req.get_header_value("X-Fenwara-Token"), token)) {
      res.status = 403;
      res.set_content("Jeton invalide", "text/plain; charset=utf-8");
      return;
    }
    const std::string name = req.matches[1];
    const CommandResult result = worker.call(name, req.body);
    if (result) {
      res.status = 200;
      res.set_content(*result, "application/json; charset=utf-8");
    } else {
      res.status = 400;
      res.set_content(result.error(), "text/plain; charset=utf-8");
    }
  });

  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    auto asset = serve_asset(req.path);
    if (!asset) {
      res.status = 404;
      return;
    }
    if (asset->content_type.starts_with("text/html")) asset->body = inject_bridge(std::move(asset->body));
    res.set_header("Cache-Control", "no-store");
    res.set_content(asset->body, asset->content_type);
  });

  if (port == 0) {
    bound_port = server.bind_to_any_port("127.0.0.1");
    if (bound_port < 0) {
      std::cerr << "Impossible d'ouvrir un port sur 127.0.0.1" << std::endl;
      return 1;
    }
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    std::cerr << "Impossible d'ouvrir le port " << port << " sur 127.0.0.1" << std::endl;
    return 1;
  }
  std::cout << "Fenwara: http://127.0.0.1:" << bound_port << "/?token=" << token << std::endl;
  server.listen_after_bind();
  return 0;
}

}  // namespace fw::shell
