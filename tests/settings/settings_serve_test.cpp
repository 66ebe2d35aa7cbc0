// Every setting saved and read back through the real program over HTTP, and
// the lock that a stored application password puts on it.

#include <gtest/gtest.h>

#include "support/serve_client.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

// These tests send commands to a running program through its HTTP client and judge the status as
// well as the body. The local ok and err helpers take the reply apart: 200 carries JSON, 400
// carries the error text. The first test saves each setting and reads it back in one session; the
// second stops the program and starts it again on the same home folder, because the password lock
// only shows on a new start.
class SettingsServeTest : public ServeFixture {
 protected:
  // On another status the failure is recorded and a null Json is returned, so an error text is not
  // handed to the parser.
  Json ok(const std::string& command, const Json& args = Json::object()) {
    const ServeReply reply = app->invoke(command, args);
    EXPECT_EQ(reply.status, 200) << command << ": " << reply.body;
    return reply.status == 200 ? Json::parse(reply.body) : Json();
  }
  // The body is returned unparsed: errors travel as plain text, and callers compare them directly.
  std::string err(const std::string& command, const Json& args = Json::object()) {
    const ServeReply reply = app->invoke(command, args);
    EXPECT_EQ(reply.status, 400) << command << ": " << reply.body;
    return reply.body;
  }
};

TEST_F(SettingsServeTest, EverySettingRoundTrips) {
  const Json bailleur = {{"id", 0},
                         {"nom", "Mme Durand"},
                         {"societe", "SCI Tilleuls"},
                         {"adresse", "3 rue"},
                         {"codepostal", "06000"},
                         {"ville", "Nice"},
                         {"siret", "123"},
                         {"email", "d@x.fr"},
                         {"telephone", "0600"},
                         {"signature_path", "/tmp/s.png"}};
  EXPECT_TRUE(ok("save_bailleur", {{"bailleur", bailleur}}).is_null());
  Json got = ok("get_bailleur");
  EXPECT_GT(got["id"].get<std::int64_t>(), 0);
  // The stored row has its own id, checked just above. Putting 0 back lets the whole record be
  // compared with what was sent.
  got["id"] = 0;
  EXPECT_EQ(got, bailleur);

  const Json smtp = {{"server", "smtp.example.org"},
                     {"port", 587},
                     {"user", "moi"},
                     {"password", "s3cret"},
                     {"from_label", "Moi"},
                     {"email_subject", "Quittance {mois}"},
                     {"email_body", "Bonjour {locataire}"}};
  ok("save_smtp_config", {{"config", smtp}});
  // The reply differs from what was sent in two ways: the password comes back empty, and
  // password_set tells that one is stored.
  Json want_smtp = smtp;
  want_smtp["password"] = "";
  want_smtp["password_set"] = true;
  EXPECT_EQ(ok("get_smtp_config"), want_smtp);
  const auto key_mode = file_mode(app->data_dir() / "smtp.key");
  // Stops here if the key file is missing, before the optional is read.
  ASSERT_TRUE(key_mode.has_value());
  EXPECT_EQ(*key_mode, 0600u);

  const std::string documents = (home.path() / "docs").string();
  ok("save_document_storage_path", {{"path", documents}});
  EXPECT_EQ(ok("get_document_storage_path"), documents);
  EXPECT_EQ(ok("get_effective_document_storage_path"), documents);

  ok("save_backup_settings", {{"settings", {{"auto_enabled", true}, {"retention_count", 3}}}});
  EXPECT_EQ(ok("get_backup_settings").dump(), R"({"auto_enabled":true,"retention_count":3})");

  const std::string backups = (home.path() / "sauvegardes").string();
  const std::string reports = (home.path() / "rapports").string();
  // Arguments are named in camel case, while the reply uses snake case for the same two paths.
  ok("save_ui_paths_config", {{"backupDir", backups}, {"reportDir", reports}});
  EXPECT_EQ(ok("get_ui_paths_config"), (Json{{"backup_dir", backups}, {"report_dir", reports}}));

  const std::string copy = ok("create_database_backup", {{"targetDir", backups}});
  // Only the start of the path is checked, as the rest of the file name varies.
  EXPECT_TRUE(copy.starts_with(backups + "/fenwara_backup_")) << copy;

  ok("save_app_password", {{"password", "ouvre"}});
  EXPECT_EQ(ok("is_app_password_enabled"), true);
  // The session that set the password stays open.
  EXPECT_EQ(ok("list_owners").size(), 1u);
}

TEST_F(SettingsServeTest, AStoredPasswordLocksTheNextStartUntilVerified) {
  ok("save_app_password", {{"password", "ouvre"}});
  // The old client must be gone before the new one starts, since both would use the same data.
  app.reset();  // stop, then start again on the same data
  auto restarted = ServeClient::start(home.path());
  ASSERT_TRUE(restarted.has_value()) << restarted.error();
  app = std::move(*restarted);

  EXPECT_EQ(err("list_owners"), "Application verrouillée.");
  EXPECT_EQ(err("get_smtp_config"), "Application verrouillée.");
  // The version and the password state still answer while locked; the commands above do not.
  EXPECT_EQ(ok("get_app_version"), "1.0.0");
  EXPECT_EQ(ok("is_app_password_enabled"), true);
  EXPECT_EQ(ok("verify_app_password", {{"password", "faux"}})["remaining_attempts"], 1);
  EXPECT_EQ(err("list_owners"), "Application verrouillée.");
  // Asking for the status costs no attempt: the count is still 1 after the wrong password.
  EXPECT_EQ(ok("get_app_password_guard_status")["remaining_attempts"], 1);

  // The right password is accepted on the last remaining attempt, and the same session can then
  // list owners.
  EXPECT_EQ(ok("verify_app_password", {{"password", "ouvre"}})["success"], true);
  EXPECT_EQ(ok("list_owners").size(), 1u);
  // Unlocking does not replace the token: a wrong one gets 403. The status is read directly
  // because err expects 400.
  EXPECT_EQ(app->invoke_with_token("list_owners", Json::object(), "bad").status, 403);
}

}  // namespace
}  // namespace fw::test
