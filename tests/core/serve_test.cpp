// The browser transport: token, host names, loopback, one command at a time.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "lib/command_worker.hpp"
#include "support/serve_client.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;

class ServeTest : public ServeFixture {
 protected:
  void SetUp() override {
    ServeFixture::SetUp();
    if (app) {
      port = app->port();
      token = app->token();
    }
  }

  httplib::Result invoke(const std::string& command, const std::string& body = "{}") {
    return app->post(command, body, {{"X-Fenwara-Token", token}});
  }

  int port = 0;
  std::string token;
};

TEST_F(ServeTest, AnswersCommandsWithJsonOrErrorText) {
  auto version = invoke("get_app_version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 200);
  EXPECT_EQ(version->body, "\"1.0.0\"");

  auto owners = invoke("list_owners");
  ASSERT_TRUE(owners);
  EXPECT_EQ(Json::parse(owners->body)[0]["name"], "Bailleur principal");

  auto unknown = invoke("nope");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 400);
  EXPECT_EQ(unknown->body, "Command nope not found");
  EXPECT_EQ(unknown->get_header_value("Content-Type"), "text/plain; charset=utf-8");

  auto shell_version = invoke("plugin%3Aapp%7Cversion");
  ASSERT_TRUE(shell_version);
  EXPECT_EQ(shell_version->body, "\"1.0.0\"");
}

TEST_F(ServeTest, MissingOrWrongTokenRunsNothing) {
  const std::string save = R"({"form":{"name":"Intrus","legal_type":"sci","email":"","phone":"","active":true}})";
  // One character changed: another first digit than the token's own.
  const std::string other_first = (token[0] == '0' ? "1" : "0") + token.substr(1);
  for (const auto& headers : std::vector<httplib::Headers>{{}, {{"X-Fenwara-Token", other_first}},
                                                          {{"X-Fenwara-Token", token + "0"}}, {{"X-Fenwara-Token", ""}}}) {
    auto res = app->post("save_owner", save, headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
  }
  auto owners = invoke("list_owners");
  ASSERT_TRUE(owners);
  EXPECT_EQ(Json::parse(owners->body).size(), 1u);
}

TEST_F(ServeTest, OtherHostNamesAreRefused) {
  for (const std::string& host :
       std::vector<std::string>{"evil.example:" + std::to_string(port), "127.0.0.1:1", "127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    auto res = app->post("list_owners", "{}", {{"X-Fenwara-Token", token}, {"Host", host}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
  }
  auto ok = app->post("list_owners", "{}", {{"X-Fenwara-Token", token}, {"Host", "localhost:" + std::to_string(port)}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST_F(ServeTest, ListensOnLoopbackOnly) {
  // The listening socket of our port in /proc/net/tcp is bound to 127.0.0.1 (0100007F).
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  char port_hex[8];
  std::snprintf(port_hex, sizeof port_hex, "%04X", port);
  bool found = false;
  while (std::getline(tcp, line)) {
    if (line.find(std::string(":") + port_hex + " ") == std::string::npos) continue;
    if (line.find(" 0A ") == std::string::npos) continue;  // LISTEN
    found = true;
    EXPECT_NE(line.find("0100007F:" + std::string(port_hex)), std::string::npos) << line;
  }
  EXPECT_TRUE(found);
}

TEST_F(ServeTest, ConcurrentRequestsAllGetTheirOwnAnswer) {
  std::vector<std::thread> threads;
  std::vector<std::int64_t> ids(24);
  std::vector<std::string> failures(24);
  for (int i = 0; i < 24; ++i) {
    threads.emplace_back([&, i] {
      auto res = invoke("save_owner", R"({"form":{"name":"O)" + std::to_string(i) +
                                          R"(","legal_type":"sci","email":"","phone":"","active":true}})");
      if (res && res->status == 200)
        ids[i] = std::stoll(res->body);
      else
        failures[i] = res ? std::to_string(res->status) + " " + res->body : httplib::to_string(res.error());
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 24; ++i) EXPECT_EQ(failures[i], "") << "request " << i;
  EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), 24u);
  EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), 0));
}

TEST(CommandWorkerTest, RunsOneCallAtATimeInArrivalOrder) {
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::vector<std::string> order;
  CommandWorker worker(nullptr, [&](const std::string& name, const std::string&) -> CommandResult {
    const int now = ++running;
    most = std::max(most.load(), now);
    std::this_thread::sleep_for(2ms);
    order.push_back(name);
    --running;
    return std::string("null");
  });
  std::vector<std::string> submitted;
  std::atomic<int> done{0};
  for (int i = 0; i < 40; ++i) {
    submitted.push_back("c" + std::to_string(i));
    worker.submit(submitted.back(), "{}", [&](CommandResult) { ++done; });
  }
  while (done < 40) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(order, submitted);
}

TEST(CommandWorkerTest, AnExceptionFromTheRunnerBecomesTheAnswerAndTheWorkerGoesOn) {
  CommandWorker worker(nullptr, [](const std::string& name, const std::string&) -> CommandResult {
    if (name == "throws") throw std::runtime_error("caf\xE9 introuvable");
    if (name == "throws anything") throw 42;
    return std::string("null");
  });
  EXPECT_EQ(worker.call("throws", "{}"), CommandResult(fail("caf\xEF\xBF\xBD introuvable")));
  EXPECT_EQ(worker.call("throws anything", "{}"), CommandResult(fail("unexpected failure in command throws anything")));
  EXPECT_EQ(worker.call("next", "{}"), CommandResult(std::string("null")));
}

}  // namespace
}  // namespace fw::test
