// Reminder e-mails sent to a real SMTP server on the loopback interface
// (STARTTLS on 587, TLS from the start on the other ports), decoded by
// Python's e-mail parser.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "arrears/arrears_fixture.hpp"
#include "commands/arrears.hpp"
#include "commands/email.hpp"
#include "email/smtp_test_server.hpp"
#include "lib/command_worker.hpp"
#include "lib/dispatcher.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The order matters: the reports are compared line by line in this order, and the first tenant is
// the one whose line carries the deadline message.
const std::vector<std::string> kTenants = {"Alain Roux", "Bruno Petit", "Chloé Martin", "Denis Blanc"};
// The member named whole limits one complete send. It is the 2 s that the expected error texts
// quote and that the time bounds in the tests are computed from.
const SmtpDeadlines kDeadlines{1s, 2s};

// The lines of a run where the first message failed for `reason` and the
// server was not asked again for the others.
std::vector<std::string> not_sent(const std::vector<std::string>& tenants, const std::string& month,
                                  const std::string& reason) {
  std::vector<std::string> lines;
  for (const auto& nom : tenants) {
    // The list is still empty for the first tenant alone, so that line gets `reason` and the later
    // ones the fixed text. Passing the fixed text as `reason` makes all lines alike, which
    // describes a batch that did not try the server at all.
    lines.push_back("Envoi à " + nom + " (" + month +
                    ") impossible : " + (lines.empty() ? reason : "serveur sans réponse"));
  }
  return lines;
}

// Joins the rent and arrears helpers with a running SMTP server. A test plans reminders with
// reminded(), sends them with send(), then checks both sides: what the server received and how the
// reminder rows are marked.
class ArrearsEmailTest : public WithSmtpServer<ArrearsFixture> {
 protected:
  void SetUp() override {
    WithSmtpServer::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function only, so this one has
    // to stop by itself. Otherwise it would go on to store settings for a server that may not be
    // running.
    if (IsSkipped() || HasFatalFailure()) return;
    configure(587, "Cabinet Dupré");
  }

  // This overload hides the base class's configure, which is why tests that want the short form
  // with just a port write WithSmtpServer::configure.
  void configure(std::uint16_t port, const std::string& from_label) {
    WithSmtpServer::configure(port, from_label, "Sujet des quittances", "Texte des quittances");
  }

  // A tenant whose month is unpaid, with its case `days` old and the reminder of that age planned.
  std::int64_t reminded(const std::string& nom, const std::string& email, double loyer, int days = 16) {
    // The steps depend on each other: the unpaid month lets sync() open a case, the case must
    // exist before age() can move its opening time, and prepare() picks the reminder from that
    // age. The default of 16 days gives the second reminder. Calling this for several tenants is
    // fine, since sync and prepare add nothing for cases already handled.
    const auto id = unpaid_tenant(nom, loyer);
    sql("UPDATE locataire SET email = ?2 WHERE id = ?1", id, email);
    sync();
    age(case_of(id), days);
    prepare();
    return id;
  }

  // Goes through the variant that takes a certificate authority file, so that the TLS connection
  // accepts the test server's certificate. The other steps are those of the real send.
  Result<std::int64_t> send() { return send_arrears_reminder_emails_with_ca(*state, server->ca_file); }

  std::int64_t pending_of(std::int64_t locataire_id) {
    // A reminder knows its case but not its tenant, hence the join. Status and sent_at must agree
    // here and in sent_of, so a row with just one of the two updated is counted by neither.
    return count(
        "reminder_event r JOIN arrears_case a ON a.id = r.arrears_case_id WHERE r.status = 'pending' "
        "AND r.sent_at IS NULL AND a.locataire_id = " +
        std::to_string(locataire_id));
  }
  std::int64_t sent_of(std::int64_t locataire_id) {
    return count(
        "reminder_event r JOIN arrears_case a ON a.id = r.arrears_case_id WHERE r.status = 'sent' "
        "AND r.sent_at IS NOT NULL AND a.locataire_id = " +
        std::to_string(locataire_id));
  }
};

TEST_F(ArrearsEmailTest, EachReminderIsMailedWithItsSubjectAndTwelveLines) {
  // Opened at 600, then 150 paid: the e-mail asks for what is due now.
  const auto nina = reminded("Nina Roux", "  Nina Roux <nina@example.test> ", 600);
  // Paid after the case was opened and the reminder planned. The case keeps its 600, while the
  // month now has 600 - 150 = 450 left, and 450 is what the body must ask for.
  save_month(nina, "2025-03", 150);
  // At 45 days the case is past the last threshold, so its reminder is the formal notice, not the
  // second reminder.
  const auto paul = reminded("Paul Petit", "paul@example.test", 1000, 45);

  auto sent = send();
  ASSERT_TRUE(sent) << sent.error();
  // The result is the number of messages delivered.
  EXPECT_EQ(*sent, 2);
  EXPECT_EQ(sent_of(nina), 1);
  EXPECT_EQ(sent_of(paul), 1);

  const auto messages = server->messages();
  ASSERT_EQ(messages.size(), 2u);
  const Json first = server->decode(messages[0]);
  EXPECT_EQ(first["envelope"]["mail_from"], kUser);
  // The stored address has outer spaces and a display name. The envelope must hold the bare
  // address, while the To header keeps the name without the spaces.
  EXPECT_EQ(first["envelope"]["rcpt_tos"], Json::array({"nina@example.test"}));
  EXPECT_EQ(first["envelope"]["tls"], true);
  EXPECT_EQ(first["envelope"]["port"], 587);
  EXPECT_EQ(first["from"], "Cabinet Dupré <bailleur@example.test>");
  EXPECT_EQ(first["to"], "Nina Roux <nina@example.test>");
  EXPECT_EQ(first["subject"], "Impayé de loyer – 2025-03 – 2e relance (Nina Roux)");
  // One plain text part, no multipart wrapper.
  EXPECT_EQ(first["content_type"], "text/plain");
  EXPECT_EQ(first["charset"], "utf-8");
  EXPECT_EQ(first["transfer_encoding"], "quoted-printable");
  EXPECT_EQ(first["has_date"], true);
  EXPECT_EQ(first["has_message_id"], true);
  EXPECT_TRUE(first["attachments"].empty());
  EXPECT_EQ(first["body"],
            "Bonjour Nina Roux,\n"
            "\n"
            "Nous vous contactons concernant un loyer impayé.\n"
            "\n"
            "Mois : 2025-03\n"
            "Montant dû : 450.00 €\n"
            "Étape : 2e relance\n"
            "\n"
            "Nous vous remercions de bien vouloir régulariser cette situation dans les meilleurs délais.\n"
            "\n"
            "Cordialement,\n"
            "Gestion Fenwara");

  const Json second = server->decode(messages[1]);
  EXPECT_EQ(second["subject"], "Impayé de loyer – 2025-03 – Mise en demeure (Paul Petit)");
  // The search text starts and ends with a line break, so both lines must be complete and follow
  // each other directly.
  const std::string body = second["body"];
  EXPECT_NE(body.find("\nMontant dû : 1000.00 €\nÉtape : Mise en demeure\n"), std::string::npos) << body;

  // Sent once: the next run has nothing left.
  EXPECT_EQ(send(), 0);
  EXPECT_EQ(server->messages().size(), 2u);
}

TEST_F(ArrearsEmailTest, TheSenderIsTheLabelInFrontOfTheLoginOrTheLoginAlone) {
  const auto nina = reminded("Nina Roux", "nina@example.test", 450);
  struct Case {
    std::string label;
    std::string user;
    std::string want;  // the From header, or the error
    bool sends;
  };
  // A label that carries its own address in angle brackets is dropped and the login stands alone.
  // The last row shows the order: the label with an address is dropped first, so the faulty login
  // gives the same error as with an empty label, not the one for a label in front of a login.
  const std::vector<Case> cases = {
      {"Cabinet Dupré", kUser, "Cabinet Dupré <bailleur@example.test>", true},
      {"Cabinet <gestion@example.test>", kUser, "bailleur@example.test", true},
      {"", kUser, "bailleur@example.test", true},
      {"Cabinet Dupré", "bailleur", "Expéditeur SMTP invalide: arobase manquante dans « bailleur »", false},
      {"", "bailleur", "Adresse expéditeur invalide: arobase manquante dans « bailleur »", false},
      {"gestion@example.test", "bailleur", "Adresse expéditeur invalide: arobase manquante dans « bailleur »", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label + " / " + c.user);
    server->clear();
    // Puts the reminder sent by the previous row back to pending, so one tenant serves for the
    // whole table. Without it the second row would find nothing to send.
    sql("UPDATE reminder_event SET status = 'pending', sent_at = NULL");
    store("smtp_from_label", c.label);
    store("smtp_user", c.user);
    // Taken after the settings are stored, so a difference can come from the send alone.
    const auto before = snapshot();
    auto result = send();
    if (c.sends) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(*result, 1);
      const auto messages = server->messages();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(server->decode(messages[0])["from"], c.want);
      EXPECT_EQ(sent_of(nina), 1);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.want);
      EXPECT_EQ(snapshot(), before);
      EXPECT_TRUE(server->messages().empty());
    }
  }
}

TEST_F(ArrearsEmailTest, Port587UsesStartTlsAndAnyOtherPortTlsFromTheStart) {
  const auto nina = reminded("Nina Roux", "nina@example.test", 450);
  // The left value is the text stored in the settings, the right one the port that must be
  // reached. An empty text, a leading space and 70000, which is above the highest port 65535, fall
  // back to 465. 25 and 2525 are kept as given.
  for (const auto& [stored, port] : std::vector<std::pair<std::string, int>>{
           {"587", 587}, {"465", 465}, {"25", 25}, {"2525", 2525}, {"", 465}, {" 587", 465}, {"70000", 465}}) {
    SCOPED_TRACE("port \"" + stored + "\"");
    server->clear();
    sql("UPDATE reminder_event SET status = 'pending', sent_at = NULL");
    store("smtp_port", stored);
    auto result = send();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, 1);
    const auto messages = server->messages();
    ASSERT_EQ(messages.size(), 1u);
    const Json mail = server->decode(messages[0]);
    // The port and TLS state are those recorded by the server, so they describe the connection
    // really made and not the setting that was read.
    EXPECT_EQ(mail["envelope"]["port"], port);
    EXPECT_EQ(mail["envelope"]["tls"], true);
    EXPECT_EQ(sent_of(nina), 1);
  }
}

TEST_F(ArrearsEmailTest, TheSettingsAreCheckedFirstAndNothingPendingConnectsToNothing) {
  const std::string server_missing = "Serveur SMTP non renseigné — configurez SMTP dans les paramètres.";
  const std::string login_missing = "Identifiants SMTP manquants — configurez SMTP dans les paramètres.";
  // Blank values count as missing, not just empty ones. The second row lacks both the server and
  // the login and still names the server, which fixes the order of the two checks.
  for (const auto& [settings, want] : std::vector<std::pair<std::map<std::string, std::string>, std::string>>{
           {{{"smtp_server", ""}}, server_missing},
           {{{"smtp_server", "  "}, {"smtp_user", ""}}, server_missing},
           {{{"smtp_user", " "}}, login_missing},
           {{{"smtp_password", ""}}, login_missing}}) {
    SCOPED_TRACE(want);
    // Restores a complete set of settings, so that each row is short of its own entries and not of
    // those blanked by the row before.
    configure(587, "Cabinet Dupré");
    for (const auto& [key, value] : settings) store(key, value);
    EXPECT_EQ(err("send_arrears_reminder_emails"), want);
  }
  // Complete settings and nothing pending: 0, without looking for the server.
  configure(587, "Cabinet Dupré");
  // Names under .invalid are reserved and do not resolve, so an attempt to connect would end in an
  // error instead of 0.
  store("smtp_server", "serveur.introuvable.invalid");
  EXPECT_EQ(ok("send_arrears_reminder_emails"), 0);
  // A server name that cannot be one fails before anything is sent.
  const auto nina = reminded("Nina Roux", "nina@example.test", 450);
  // A slash and a question mark have a meaning in a URL but no place in a host name. The error has
  // no tenant in front: it stops the run as a whole and is not one reminder's failure.
  store("smtp_server", "smtp.example.test/x?y");
  const auto before = snapshot();
  EXPECT_EQ(err("send_arrears_reminder_emails"), "Serveur SMTP invalide : smtp.example.test/x?y");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(pending_of(nina), 1);
}

TEST_F(ArrearsEmailTest, FailuresAreReportedAndLeaveTheirRemindersPending) {
  // Only a tenant without an e-mail: that line alone.
  const auto sans = reminded("Sans Email", " ", 300);
  auto before = snapshot();
  EXPECT_EQ(err("send_arrears_reminder_emails"),
            "Envoi à Sans Email (mars 2025) impossible : Email du locataire non renseigné");
  EXPECT_EQ(snapshot(), before);

  // One delivered, two failing: the error names the count and each failure.
  const auto nina = reminded("Nina Roux", "nina@example.test", 450);
  // Three reminders are now pending: Sans Email from before, Nina and Paul. Nina's is delivered
  // although the one ahead of it fails, so a bad address does not end the run.
  const auto paul = reminded("Paul Petit", "pas-une-adresse", 450);
  auto result = send();
  ASSERT_FALSE(result);
  // The heading with the two counts appears because something was delivered. When nothing goes
  // out, as in the other sends of this test, the error consists of the failure lines alone, joined
  // by " | ".
  EXPECT_EQ(result.error(),
            "1 relance(s) envoyée(s), 2 échec(s): Envoi à Sans Email (mars 2025) impossible : Email du locataire non "
            "renseigné | Envoi à Paul Petit (mars 2025) impossible : Adresse destinataire invalide: arobase manquante "
            "dans « pas-une-adresse »");
  EXPECT_EQ(sent_of(nina), 1);
  EXPECT_EQ(pending_of(sans), 1);
  EXPECT_EQ(pending_of(paul), 1);
  EXPECT_EQ(server->messages().size(), 1u);

  // The server refuses every one: the lines alone, nothing marked.
  sql("UPDATE locataire SET email = 'sans@example.test' WHERE id = ?1", sans);
  store("smtp_password", "mauvais");
  // Taken again because the address and password have just changed. Nina's reminder is already
  // marked, so the run below has two left to try.
  before = snapshot();
  result = send();
  ASSERT_FALSE(result);
  // A refusal is no silence: each reminder is still tried.
  EXPECT_TRUE(result.error().starts_with("Envoi à Sans Email (mars 2025) impossible : Erreur SMTP : Login denied"))
      << result.error();
  // Paul's faulty address is still reported as such, which shows that the run went on to him after
  // the refused login.
  EXPECT_NE(result.error().find(" | Envoi à Paul Petit (mars 2025) impossible : Adresse destinataire invalide: "),
            std::string::npos)
      << result.error();
  EXPECT_EQ(snapshot(), before);
}

// A server that never answers the end of a message: the first reminder fails
// at its deadline, the others are not tried, all named by their tenant and
// month and left pending; the run ends within about one deadline.
TEST_F(ArrearsEmailTest, AServerThatStallsStopsTheRunAtTheFirstDeadline) {
  for (const auto& nom : kTenants) reminded(nom, std::string("x@example.test"), 450);
  WithSmtpServer::configure(2601);
  const std::string before = snapshot();
  const auto started = Clock::now();
  auto result = send_arrears_reminder_emails_with_ca(*state, server->ca_file, kDeadlines);
  // Four reminders that each waited out the 2 s would take about 8 s. Staying under 3 s shows that
  // one deadline was spent and the rest given up.
  EXPECT_LT(Clock::now() - started, kDeadlines.whole + 1s);
  ASSERT_FALSE(result);
  EXPECT_EQ(report_lines(result.error()), not_sent(kTenants, "mars 2025", "Erreur SMTP : délai d'envoi dépassé (2 s)"));
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(server->messages().empty());
}

// Mail commands wait one behind another. Behind a run of reminders that
// finds the server silent, a batch of receipts already queued does not wait
// on it again, and a single receipt waits no longer than its own deadline
// after the run's. Nothing is marked sent.
TEST_F(ArrearsEmailTest, CommandsQueuedBehindASilentServerWaitNoLongerThanTheirOwnDeadline) {
  sql("INSERT INTO bailleur (owner_id, nom) VALUES (?1, 'Jean Dupré')", kOwner);
  std::vector<std::int64_t> receipts;
  for (const auto& nom : kTenants) {
    const auto tenant = reminded(nom, "x@example.test", 450);
    // February is paid in full and gives the receipt, while March stays unpaid and keeps its
    // reminder. The month in each error line thus tells which kind of mail it belongs to.
    save_month(tenant, "2025-02", 450);
    ok("generate_quittance", {{"locataireId", tenant}, {"mois", "2025-02"}});
    receipts.push_back(scalar<std::int64_t>("SELECT id FROM quittance WHERE locataire_id = " + std::to_string(tenant)));
    ok("set_quittance_state", {{"id", receipts.back()}, {"code", "VALIDEE"}});
  }
  WithSmtpServer::configure(2601);
  const std::string before = snapshot();

  // The worker calls this function for each queued command, one at a time. The three mail commands
  // are replaced by their variants with short deadlines, as the time bounds below count on 2 s,
  // and other names go to the ordinary dispatcher.
  CommandWorker worker(state.get(), [&](const std::string& name, const std::string& args) -> CommandResult {
    // The real commands, with the test's authority and deadlines.
    if (name == "send_arrears_reminder_emails") {
      return encode_value(send_arrears_reminder_emails_with_ca(*state, server->ca_file, kDeadlines));
    }
    if (name == "send_all_ready_quittances") {
      return encode_value(send_all_ready_quittances_with_ca(*state, server->ca_file, kDeadlines));
    }
    if (name == "send_quittance_email") {
      const auto id = Json::parse(args).at("quittanceId").get<std::int64_t>();
      return encode_value(send_quittance_email_with_ca(*state, id, server->ca_file, kDeadlines));
    }
    return invoke_command(state.get(), name, args);
  });
  struct Answer {
    std::promise<CommandResult> result;
    Clock::duration after{};
  };
  // The callbacks write into this array by reference, so it has to live until they have run. The
  // test waits for all three results before the first ASSERT that could leave the function.
  std::array<Answer, 3> answers;
  const auto started = Clock::now();
  const auto submit = [&](Answer& answer, const std::string& name, const Json& args) {
    worker.submit(name, args.dump(), [&answer, started](CommandResult result) {
      // The time is stored before the promise is set. Setting the promise and getting its future
      // order the two threads, so the test can read `after` without a lock.
      answer.after = Clock::now() - started;
      answer.result.set_value(std::move(result));
    });
  };
  // The three are queued at once, while the first is still waiting for the server. That matters
  // for the batch: it is in the queue before the server is found silent, which is what lets it
  // skip its own wait.
  submit(answers[0], "send_arrears_reminder_emails", Json::object());
  submit(answers[1], "send_all_ready_quittances", Json::object());
  submit(answers[2], "send_quittance_email", {{"quittanceId", receipts[0]}});
  std::array<CommandResult, 3> results;
  for (std::size_t i = 0; i < answers.size(); ++i) results[i] = answers[i].result.get_future().get();

  const std::string deadline = "Erreur SMTP : délai d'envoi dépassé (2 s)";
  ASSERT_FALSE(results[0]);
  EXPECT_EQ(report_lines(results[0].error()), not_sent(kTenants, "mars 2025", deadline));
  EXPECT_LT(answers[0].after, kDeadlines.whole + 1s);

  ASSERT_FALSE(results[1]);
  const std::string head = "0 email(s) envoyé(s), 4 échec(s): ";
  ASSERT_TRUE(results[1].error().starts_with(head)) << results[1].error();
  // With the fixed text passed as the reason, all four lines say the server did not answer, the
  // first included: the batch did not try it even once.
  EXPECT_EQ(report_lines(results[1].error().substr(head.size())),
            not_sent(kTenants, "février 2025", "serveur sans réponse"));
  // Measured from the common start, not from the end of the first command. The batch must
  // therefore finish inside the same 3 s and add no wait of its own.
  EXPECT_LT(answers[1].after, kDeadlines.whole + 1s);

  // The single receipt is tried, after the run of reminders and not after the whole queue.
  EXPECT_EQ(results[2], CommandResult(fail("Envoi à Alain Roux (février 2025) impossible : " + deadline)));
  // At least 3.9 s means the receipt waited its full 2 s after the run's 2 s. Less than 5 s means
  // that the batch between them cost no third deadline.
  EXPECT_GE(answers[2].after, 2 * kDeadlines.whole - 100ms);
  EXPECT_LT(answers[2].after, 2 * kDeadlines.whole + 1s);

  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(server->messages().empty());
  // Queued once the server was found silent, a batch tries it again.
  const auto again = Clock::now();
  // call() waits for its result. This command enters the queue after the silence was noticed, so
  // it has to spend a new deadline, and its first line names that deadline again instead of the
  // text for skipped reminders.
  EXPECT_EQ(worker.call("send_arrears_reminder_emails", "{}"),
            CommandResult(fail(fmt::format("{}", fmt::join(not_sent(kTenants, "mars 2025", deadline), " | ")))));
  EXPECT_GE(Clock::now() - again, kDeadlines.whole - 100ms);
}

TEST_F(ArrearsEmailTest, ADeliveredReminderThatCannotBeMarkedIsReported) {
  const auto nina = reminded("Nina Roux", "nina@example.test", 450);
  // Blocks the update that marks a reminder as sent. The mail has left by then, so delivery
  // succeeds and only the record of it fails.
  sql("CREATE TRIGGER refuse_mark BEFORE UPDATE ON reminder_event BEGIN SELECT RAISE(ABORT, 'base verrouillée'); END");
  auto result = send();
  ASSERT_FALSE(result);
  // One reminder appears in both counts, as sent and as failed, with a text of its own so that it
  // cannot be taken for a failed delivery.
  EXPECT_EQ(result.error(),
            "1 relance(s) envoyée(s), 1 échec(s): Relance envoyée à Nina Roux (mars 2025) mais non marquée envoyée: "
            "base verrouillée");
  EXPECT_EQ(server->messages().size(), 1u);
  EXPECT_EQ(pending_of(nina), 1);
}

TEST_F(ArrearsEmailTest, OnlyRemindersOfOpenCasesOfTheActiveOwnersLiveTenantsStillOwingGoOut) {
  const auto nina = reminded("Nina Roux", "nina@example.test", 450);
  const auto closed = reminded("Dossier Clos", "clos@example.test", 450);
  const auto paid = reminded("Mois Paye", "paye@example.test", 450);
  const auto trashed = reminded("Parti", "parti@example.test", 450);
  // All four tenants start with a pending reminder for an open case, and each of these changes
  // breaks one condition. The test runs no sync afterwards, so the paid month's case is still open
  // and its reminder must be left out for having nothing due.
  sql("UPDATE arrears_case SET status = 'closed', closed_date = CURRENT_TIMESTAMP WHERE locataire_id = ?1", closed);
  save_month(paid, "2025-03", 450);
  trash(trashed);
  // Another owner's tenant with a pending reminder.
  const auto voisin = unpaid_tenant("Voisin", 450, "2025-03", kOtherOwner);
  sql("UPDATE locataire SET email = 'voisin@example.test' WHERE id = ?1", voisin);
  // Written by hand because the commands that open cases and plan reminders work for the active
  // owner alone.
  const auto foreign_case =
      insert("INSERT INTO arrears_case (locataire_id, mois, amount_due) VALUES (?1, '2025-03', 450)", voisin);
  sql("INSERT INTO reminder_event (arrears_case_id, step_no) VALUES (?1, 1)", foreign_case);

  EXPECT_EQ(send(), 1);
  const auto messages = server->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(server->decode(messages[0])["envelope"]["rcpt_tos"], Json::array({"nina@example.test"}));
  EXPECT_EQ(sent_of(nina), 1);
  // Passing over a reminder does not cancel it: the four rows stay pending, just as they were.
  for (const auto id : {closed, paid, trashed, voisin}) EXPECT_EQ(pending_of(id), 1) << id;
}

}  // namespace
}  // namespace fw::test
