// The browser transport: token, host names, loopback, one command at a time.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "lib/command_worker.hpp"
#include "lib/dispatcher.hpp"
#include "support/serve_client.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;

// Tests the HTTP side against a running program, then the queue behind it in this process. The
// fixture starts the program and gives the client, port and token; raw connections are used where
// a request must stay unfinished or its timing matters. The ServeStop test starts its own program
// for each signal, since it has to end it. The CommandWorker tests replace the runner with
// lambdas, to control how long a call takes and how it fails.
class ServeTest : public ServeFixture {
 protected:
  void SetUp() override {
    ServeFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so app can still be null
    // here.
    if (app) {
      port = app->port();
      token = app->token();
    }
  }

  // Sends the correct token; tests of refusals call app->post with headers of their own.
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

  // %3A and %7C are the escaped ":" and "|", so the name reaching the dispatcher is
  // plugin:app|version.
  auto shell_version = invoke("plugin%3Aapp%7Cversion");
  ASSERT_TRUE(shell_version);
  EXPECT_EQ(shell_version->body, "\"1.0.0\"");
}

TEST_F(ServeTest, MissingOrWrongTokenRunsNothing) {
  // A command that writes, so that running it by mistake would leave an owner to count.
  const std::string save = R"({"form":{"name":"Intrus","legal_type":"sci","email":"","phone":"","active":true}})";
  // One character changed: another first digit than the token's own.
  const std::string other_first = (token[0] == '0' ? "1" : "0") + token.substr(1);
  // No header, one wrong character at the right length, the right token with a character added,
  // and an empty value. The third would pass if only the start were compared.
  for (const auto& headers : std::vector<httplib::Headers>{
           {}, {{"X-Fenwara-Token", other_first}}, {{"X-Fenwara-Token", token + "0"}}, {{"X-Fenwara-Token", ""}}}) {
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
  // A port is at most 65535, or FFFF, so four digits and the final zero fit the buffer.
  std::snprintf(port_hex, sizeof port_hex, "%04X", port);
  bool found = false;
  while (std::getline(tcp, line)) {
    // The colon before and the blank after keep the digits from matching inside an address or a
    // longer field.
    if (line.find(std::string(":") + port_hex + " ") == std::string::npos) continue;
    if (line.find(" 0A ") == std::string::npos) continue;  // LISTEN
    found = true;
    EXPECT_NE(line.find("0100007F:" + std::string(port_hex)), std::string::npos) << line;
  }
  // Without this, a table with no matching line would pass, as the check in the loop would never
  // run.
  EXPECT_TRUE(found);
}

TEST_F(ServeTest, ConcurrentRequestsAllGetTheirOwnAnswer) {
  std::vector<std::thread> threads;
  // Sized in advance so that each thread writes only its own element; no lock is needed and
  // nothing is reallocated meanwhile.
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
  // 0 is the initial value. One request left at 0 would still give 24 distinct ids, so it is
  // looked for separately.
  EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), 0));
}

// A gzip body of a few MB that inflates to `inflated` bytes of zeros: a
// fixed-code deflate block of one literal then copies of 258 bytes.
std::string gzip_bomb(std::size_t inflated) {
  // The length is given because the header contains zero bytes, at which a plain C string would
  // end.
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](std::uint32_t value, int n) {  // least significant bit first
    // Adds the new bits above those still waiting; whole bytes leave from the low end, so fewer
    // than 8 bits remain after each call.
    bits |= value << count;
    count += n;
    while (count >= 8) {
      out.push_back(static_cast<char>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  auto code = [&](std::uint32_t value, int n) {  // Huffman codes go most significant bit first
    for (int i = n - 1; i >= 0; --i) put((value >> i) & 1u, 1);
  };
  put(1, 1);      // last block
  put(1, 2);      // fixed codes
  code(0x30, 8);  // literal 0
  // Each copy adds 258 bytes for 13 bits. For 512 MiB that is 2,080,895 copies, or about 3.4
  // million bytes of output. The loop stops when a whole copy no longer fits, so the result can
  // fall up to 257 bytes short of the size asked for.
  for (std::size_t made = 1; made + 258 <= inflated; made += 258) {
    code(0xC5, 8);  // length 258
    code(0, 5);     // distance 1
  }
  code(0, 7);  // end of block
  // Fills the last byte with zero bits; without this the bits still waiting would never be
  // written.
  if (count > 0) put(0, 8 - count);
  return out;
}

// Each extra header must bring its own line end, since the blank line that closes the head is
// added right after them.
std::string request_head(int port, const std::string& extra_headers) {
  return "POST /invoke/list_owners HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\n" + extra_headers + "\r\n";
}

TEST_F(ServeTest, BodiesAreJudgedOnTheirHeadersBeforeAByteOfThemIsRead) {
  const std::string good = "X-Fenwara-Token: " + token + "\r\n";
  struct Case {
    std::string name;
    std::string headers;
    int status;
  };
  // The second case has both a wrong token and gzip and expects 403, so the token is judged before
  // the encoding. 16777217 is 16 * 1024 * 1024 + 1, the first length refused. Compression is
  // refused even for 10 bytes, whatever the size.
  const std::vector<Case> cases = {
      {"no token", "Content-Length: 1000000\r\n", 403},
      {"wrong token, gzip", "X-Fenwara-Token: 0\r\nContent-Encoding: gzip\r\nContent-Length: 1000000\r\n", 403},
      {"gzip", good + "Content-Encoding: gzip\r\nContent-Length: 1000000\r\n", 415},
      {"brotli", good + "Content-Encoding: br\r\nContent-Length: 1000000\r\n", 415},
      {"deflate", good + "Content-Encoding: deflate\r\nContent-Length: 10\r\n", 415},
      {"over 16 MiB", good + "Content-Length: 16777217\r\n", 413},
      {"far over", good + "Content-Length: 99999999999999\r\n", 413},
      {"chunked", good + "Transfer-Encoding: chunked\r\n", 411},
      {"no length", good, 411},
      {"length not a number", good + "Content-Length: -1\r\n", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection raw(port);
    ASSERT_TRUE(raw.connected());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(raw.send(request_head(port, c.headers)));
    // No body is sent: the answer cannot wait for it.
    EXPECT_EQ(raw.read_status(3s), c.status);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // The connection ends, so that the body is never read as a next request.
    EXPECT_TRUE(raw.closed_within(3s));
  }

  // Exactly 16 MiB is taken.
  std::string body(16 * 1024 * 1024 - 2, ' ');
  // The two bytes added here bring the body to 16777216, the limit itself. Blanks before a JSON
  // value are allowed, so the text still parses.
  body += "{}";
  auto version = invoke("get_app_version", body);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 200);
  EXPECT_EQ(version->body, "\"1.0.0\"");
}

TEST_F(ServeTest, ACompressedBombWithAWrongTokenCostsNeitherTimeNorMemory) {
  const std::string bomb = gzip_bomb(std::size_t{512} << 20);
  // Keeps the body far below the 16 MiB limit, so its length alone gives no reason to refuse it.
  ASSERT_LT(bomb.size(), std::size_t{4} << 20);
  // The peak only rises, so even a brief inflation to 512 MiB would show in the difference checked
  // below.
  const long before = peak_memory_kib(app->pid());
  ASSERT_GT(before, 0);

  RawConnection raw(port);
  ASSERT_TRUE(raw.connected());
  const auto start = std::chrono::steady_clock::now();
  // Sent from a second thread because the program may answer without reading the body; a send
  // blocked on full buffers would otherwise keep this thread from reading the status.
  std::thread sender([&] {
    raw.send(request_head(port, "X-Fenwara-Token: 0\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                    std::to_string(bomb.size()) + "\r\n") +
             bomb);
  });
  EXPECT_EQ(raw.read_status(10s), 403);
  sender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_LT(peak_memory_kib(app->pid()) - before, 64 * 1024) << "peak before: " << before << " KiB";

  auto owners = invoke("list_owners");
  ASSERT_TRUE(owners);
  EXPECT_EQ(owners->status, 200);
}

TEST_F(ServeTest, ClientsThatTrickleBytesDoNotStopTheOthersAndAreCutOff) {
  // Well over a hundred bytes, so at one byte a second it cannot be complete within the ten
  // seconds allowed.
  const std::string request = request_head(port, "X-Fenwara-Token: " + token + "\r\nContent-Length: 2\r\n") + "{}";
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 16; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(slow.back()->connected());
  }
  // One byte a second on each, for as long as the program takes them.
  std::atomic<bool> stop{false};
  std::vector<bool> refused(slow.size(), false);
  std::jthread trickle([&] {
    for (std::size_t at = 0; !stop && at < request.size(); ++at) {
      for (std::size_t i = 0; i < slow.size(); ++i) {
        // Once a send fails, the connection is left alone for the rest of the test.
        if (!refused[i]) refused[i] = !slow[i]->send(request.substr(at, 1));
      }
      // Waits the second in ten parts, so that a stop is noticed within about 100 ms.
      for (int t = 0; t < 10 && !stop; ++t) std::this_thread::sleep_for(100ms);
    }
  });
  // Declared after the thread, so it is destroyed first: the flag is set and then the jthread
  // joins. Without it, leaving the test would wait until the whole request had trickled out.
  struct Stop {
    std::atomic<bool>& flag;
    ~Stop() { flag = true; }
  } stop_on_exit{stop};

  // Lets the slow connections settle in before the ordinary requests are timed.
  std::this_thread::sleep_for(1500ms);
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto owners = invoke("list_owners");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    if (!owners || owners->status != 200) {
      ADD_FAILURE() << (owners ? owners->body : httplib::to_string(owners.error()));
      break;
    }
  }

  // Each trickling request gets at most its ten seconds, then its connection ends.
  const auto started = std::chrono::steady_clock::now();
  int closed = 0;
  // The connections are waited for in turn, so the limit on the total below is what shows that
  // they were cut off side by side and not one after another.
  for (auto& connection : slow) closed += connection->closed_within(13s) ? 1 : 0;
  EXPECT_EQ(closed, 16);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 13s);
}

// Stopped by SIGTERM or Ctrl-C after some writes, the program finishes the
// command it is running, answers the one queued behind it without running it,
// lets go of a connection waiting for its next request, closes the database
// and exits 0: fenwara.db copied alone, without its log, holds every row.
TEST(ServeStop, SigtermOrSigintFinishTheRunningCommandAndFoldTheLogIntoTheFile) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir home;
    auto started = ServeClient::start(home.path());
    ASSERT_TRUE(started.has_value()) << started.error();
    auto& app = **started;
    const auto database = app.data_dir() / "fenwara.db";
    for (int i = 1; i <= 20; ++i) {
      ASSERT_EQ(app.invoke("create_immeuble", {{"form", building_form("Immeuble " + std::to_string(i))}}).status, 200);
    }
    // One complete request is answered on this connection, which then stays open with nothing more
    // to read.
    RawConnection idle(app.port());
    ASSERT_TRUE(idle.send("POST /invoke/list_owners HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(app.port()) +
                          "\r\nX-Fenwara-Token: " + app.token() + "\r\nContent-Length: 2\r\n\r\n{}"));
    ASSERT_EQ(idle.read_status(10s), 200);

    // Another program holds the database: the next write waits for it, running.
    auto holder = std::make_unique<Database>(*Database::open(database.string(), SQLITE_OPEN_READWRITE));
    // An immediate transaction takes the write lock at once, so the program's next write has to
    // wait for it.
    auto held = std::make_unique<Transaction>(*holder->begin_immediate());
    auto running = std::async(std::launch::async, [&] {
      return app.invoke("create_immeuble", {{"form", building_form("En cours")}});
    });
    // Gives the first command time to reach the worker; the next one is then sure to queue behind
    // it.
    std::this_thread::sleep_for(500ms);
    auto queued = std::async(std::launch::async, [&] {
      return app.invoke("create_immeuble", {{"form", building_form("En attente")}});
    });
    std::this_thread::sleep_for(500ms);
    app.signal(signal);
    // The signal must take effect while the lock is still held. If the first command could finish
    // earlier, the queued one might run.
    std::this_thread::sleep_for(200ms);
    // The transaction ends before the connection it belongs to. The connection closes too, because
    // SQLite removes the log only when the last connection to the file goes.
    held.reset();
    holder.reset();

    const ServeReply finished = running.get();
    EXPECT_EQ(finished.status, 200) << finished.body;
    const ServeReply dropped = queued.get();
    EXPECT_EQ(dropped.status, 400);
    EXPECT_EQ(dropped.body, "Fenwara s'arrête : la commande n'a pas été exécutée.");
    // Well within the five seconds an idle connection may otherwise wait.
    EXPECT_EQ(app.wait(4s), 0);
    EXPECT_TRUE(idle.closed_within(1s));

    // A log file left here would mean that rows might be missing from fenwara.db itself.
    EXPECT_FALSE(std::filesystem::exists(database.string() + "-wal"));
    TempDir copy;
    std::filesystem::copy_file(database, copy / "fenwara.db");
    auto alone = Database::open((copy / "fenwara.db").string(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(alone) << alone.error();
    auto names = alone->query_all<std::string>("SELECT nom FROM immeuble ORDER BY id");
    ASSERT_TRUE(names) << names.error();
    // The 20 buildings made first plus the one that was running; "En attente" must not be among
    // them.
    ASSERT_EQ(names->size(), 21u);
    EXPECT_EQ(names->front(), "Immeuble 1");
    EXPECT_EQ(names->back(), "En cours");
  }
}

TEST(CommandWorkerTest, RunsOneCallAtATimeInArrivalOrder) {
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  // Has no lock: only the worker's promise to run one call at a time keeps the appends apart.
  std::vector<std::string> order;
  CommandWorker worker(nullptr, [&](const std::string& name, const std::string&) -> CommandResult {
    const int now = ++running;
    most = std::max(most.load(), now);
    // Keeps each call open for a moment, so that two running together would overlap and raise the
    // highest count to 2.
    std::this_thread::sleep_for(2ms);
    order.push_back(name);
    --running;
    return std::string("null");
  });
  std::vector<std::string> submitted;
  std::atomic<int> done{0};
  for (int i = 0; i < 40; ++i) {
    submitted.push_back("c" + std::to_string(i));
    // submit returns without waiting, so the calls pile up and the order of the queue is really
    // tested.
    worker.submit(submitted.back(), "{}", [&](CommandResult) { ++done; });
  }
  while (done < 40) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(order, submitted);
}

// A call that runs apart (one waiting on a mail server) holds up no other;
// it starts in its turn, after what came before it, and calls apart run one
// after the other.
TEST(CommandWorkerTest, ACallThatRunsApartHoldsUpNoOtherAndKeepsItsTurn) {
  std::promise<void> release;
  // A shared future can be waited on from the runner's lambda, which sees it as const.
  const auto released = release.get_future().share();
  std::atomic<bool> started_up{false};
  std::vector<std::string> apart_order;
  std::atomic<int> apart_running{0};
  std::atomic<int> apart_most{0};
  // The last argument decides by name which calls run apart; here, those that start with "send".
  CommandWorker worker(
      nullptr,
      [&](const std::string& name, const std::string&) -> CommandResult {
        if (!name.starts_with("send")) return std::string("\"" + name + "\"");
        const int now = ++apart_running;
        apart_most = std::max(apart_most.load(), now);
        // The posted start-up takes 20 ms, so a call apart that did not wait for earlier work
        // would be caught here.
        if (!started_up) return fail("ran before the start-up");
        // Holds the first call apart until the test releases it, so the calls below are made while
        // it is certainly unfinished.
        if (name == "send slow") released.wait();
        apart_order.push_back(name);
        --apart_running;
        return std::string("null");
      },
      [](std::string_view name) { return name.starts_with("send"); });
  worker.post([&] {
    std::this_thread::sleep_for(20ms);
    started_up = true;
  });
  std::promise<CommandResult> slow;
  std::promise<CommandResult> next;
  worker.submit("send slow", "{}", [&](CommandResult result) { slow.set_value(std::move(result)); });
  worker.submit("send next", "{}", [&](CommandResult result) { next.set_value(std::move(result)); });
  // call waits for its answer. If the held call occupied the main queue, the first of these would
  // never return.
  for (int i = 0; i < 5; ++i) {
    const auto name = "list " + std::to_string(i);
    EXPECT_EQ(worker.call(name, "{}"), CommandResult("\"" + name + "\""));
  }
  auto slow_answer = slow.get_future();
  auto next_answer = next.get_future();
  EXPECT_EQ(slow_answer.wait_for(0s), std::future_status::timeout);
  // "send next" has nothing of its own to wait for, so a missing answer shows that it queues
  // behind "send slow".
  EXPECT_EQ(next_answer.wait_for(0s), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(slow_answer.get(), CommandResult(std::string("null")));
  EXPECT_EQ(next_answer.get(), CommandResult(std::string("null")));
  EXPECT_EQ(apart_order, (std::vector<std::string>{"send slow", "send next"}));
  EXPECT_EQ(apart_most.load(), 1);
}

TEST(CommandWorkerTest, TheProgramsMailCommandsAndOnlyThoseRunApart) {
  std::vector<std::string> apart;
  // Walks the whole command table, so a newly added command that runs apart fails the test until
  // it is listed. The order in which names() returns them counts too.
  for (const auto& name : command_table().names()) {
    if (command_runs_apart(name)) apart.push_back(name);
  }
  EXPECT_EQ(apart, (std::vector<std::string>{"send_all_ready_quittances", "send_arrears_reminder_emails",
                                             "send_quittance_email"}));
  EXPECT_FALSE(command_runs_apart("plugin:app|version"));
  EXPECT_FALSE(command_runs_apart("no_such_command"));
}

TEST(CommandWorkerTest, AnExceptionFromTheRunnerBecomesTheAnswerAndTheWorkerGoesOn) {
  CommandWorker worker(nullptr, [](const std::string& name, const std::string&) -> CommandResult {
    // \xE9 alone is not valid UTF-8; the answer must carry the replacement character U+FFFD, bytes
    // EF BF BD, in its place.
    if (name == "throws") throw std::runtime_error("caf\xE9 introuvable");
    // An int has no message to pass on, so the answer is a general text with the command's name.
    if (name == "throws anything") throw 42;
    return std::string("null");
  });
  EXPECT_EQ(worker.call("throws", "{}"), CommandResult(fail("caf\xEF\xBF\xBD introuvable")));
  EXPECT_EQ(worker.call("throws anything", "{}"), CommandResult(fail("unexpected failure in command throws anything")));
  // Shows that the worker still takes calls after both exceptions.
  EXPECT_EQ(worker.call("next", "{}"), CommandResult(std::string("null")));
}

}  // namespace
}  // namespace fw::test
