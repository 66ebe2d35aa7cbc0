// Receipts e-mailed to a real SMTP server on the loopback interface: one
// port with STARTTLS, one with TLS from the start, certificates from a CA
// made here with openssl.

#include "commands/email.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "email/smtp_test_server.hpp"
#include "lib/command_worker.hpp"
#include "lib/dispatcher.hpp"
#include "quittance/receipt_fixture.hpp"
#include "services/texts/document_storage.hpp"
#include "services/texts/shared.hpp"
#include "shell/bridge.hpp"
#include "support/process.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The fixture for the tests that need a server: it stacks the SMTP test server on the receipt
// fixture, so one object gives access to the database, the documents folders and the server. The
// usual path is configure for the settings, generated_receipt for a filed PDF, send for the mail,
// then server->messages() and decode() to see what arrived. GoogleTest builds a new object for
// each test, so launched starts empty.
class EmailTest : public WithSmtpServer<ReceiptFixture> {
 protected:
  void SetUp() override {
    WithSmtpServer::SetUp();
    // A skip or a fatal failure in the base SetUp merely returns from it. Without this check the
    // owner would be added to a fixture that is not fully set up.
    if (IsSkipped() || HasFatalFailure()) return;
    add_bailleur();
  }

  // Makes a receipt through the generate_quittance command, which files the PDF too. The id is
  // read back by tenant alone, so the tenant must have no other receipt; adding a tenant in each
  // call sees to that.
  std::int64_t generated_receipt(const std::string& nom, const std::string& email,
                                 const std::string& mois = "2024-03") {
    const auto tenant = add_tenant(nom, email);
    add_month(tenant, mois);
    ok("generate_quittance", {{"locataireId", tenant}, {"mois", mois}});
    return scalar<std::int64_t>("SELECT id FROM quittance WHERE locataire_id = " + std::to_string(tenant));
  }

  // Hands over the test server's CA file, without which its certificate is refused, as the case
  // with trust_test_ca set to false shows.
  Result<void> send(std::int64_t id) { return send_quittance_email_with_ca(*state, id, server->ca_file); }

  // Opens a path as the page does, with a launcher that writes down what the desktop would open.
  CommandResult open(const fs::path& path) {
    return shell::run_bridge_command(*state, "plugin:opener|open_path", dump_compact(Json{{"path", path.string()}}),
                                     [this](std::string_view target) {
                                       // The view is copied into a string, which lasts beyond the
                                       // call. Status{} reports a successful launch.
                                       launched.emplace_back(target);
                                       return Status{};
                                     });
  }
  std::vector<std::string> launched;
};

TEST_F(EmailTest, StartTlsDeliversTheReceiptWithItsPdfIntact) {
  // {mois} turns the key 2024-03 into "mars 2024", while {inconnu} is no known placeholder and
  // must come out unchanged.
  configure(587, "Cabinet Dupré", "Quittance {mois} - {locataire}",
            "Bonjour {locataire},\nVoici votre quittance de {mois}.\n{inconnu}");
  // The stored address has blanks around it and a display name. The envelope must carry the bare
  // address, the To header the name and the address, both without the blanks.
  const auto id = generated_receipt("Zoé Martin", "  Zoé Martin <zoe@example.test> ");
  const std::string pdf_path = scalar<std::string>("SELECT pdf_path FROM quittance WHERE id = " + std::to_string(id));

  auto sent = send(id);
  ASSERT_TRUE(sent.has_value()) << sent.error();
  // A sent receipt is in state 3 with its date_envoi set. The batch takes those in state 2, so it
  // does not pick this one up again.
  EXPECT_EQ(scalar<std::int64_t>("SELECT etat_id FROM quittance WHERE id = " + std::to_string(id)), 3);
  EXPECT_EQ(count("quittance WHERE date_envoi IS NOT NULL"), 1);

  const auto messages = server->messages();
  ASSERT_EQ(messages.size(), 1u);
  const Json mail = server->decode(messages[0]);
  EXPECT_EQ(mail["envelope"]["mail_from"], kUser);
  EXPECT_EQ(mail["envelope"]["rcpt_tos"], Json::array({"zoe@example.test"}));
  EXPECT_EQ(mail["envelope"]["tls"], true);
  EXPECT_EQ(mail["from"], "Cabinet Dupré <bailleur@example.test>");
  EXPECT_EQ(mail["to"], "Zoé Martin <zoe@example.test>");
  EXPECT_EQ(mail["subject"], "Quittance mars 2024 - Zoé Martin");
  EXPECT_EQ(mail["content_type"], "multipart/mixed");
  EXPECT_EQ(mail["has_date"], true);
  EXPECT_EQ(mail["has_message_id"], true);
  EXPECT_EQ(mail["charset"], "utf-8");
  EXPECT_EQ(mail["body"], "Bonjour Zoé Martin,\nVoici votre quittance de mars 2024.\n{inconnu}");
  ASSERT_EQ(mail["attachments"].size(), 1u);
  EXPECT_EQ(mail["attachments"][0]["filename"], "quittance_Zoé_Martin_2024-03.pdf");
  EXPECT_EQ(mail["attachments"][0]["content_type"], "application/pdf");
  // Both files are compared whole, so a single byte changed by the attachment's encoding would
  // show.
  EXPECT_EQ(read_file(mail["attachments"][0]["file"].get<std::string>()), read_file(pdf_path));
}

TEST_F(EmailTest, ImplicitTlsWithTheBuiltInTextsAndTheBatchReport) {
  // Without a label or texts the sender is the bare user address and the built-in texts apply;
  // their closing "Cordialement," then has no name after it.
  configure(465);
  const auto first = generated_receipt("Alain", "alain@example.test");
  // An address made of blanks counts as none. The receipt is ready all the same, so the batch
  // takes it and reports it as its one failure.
  const auto second = generated_receipt("Bruno", "   ");
  // A month key from before months were checked is named as stored.
  const auto third =
      add_receipt(add_tenant("Chloé", "chloe@example.test"), "2024-13", 1, documents / "quittances" / "chloe.pdf");
  // A receipt of another owner, ready too, is never sent by the batch.
  const auto other = add_owner("SCI Voisine");
  const auto foreign_tenant = add_tenant("Étranger", "e@example.test", other);
  // State 2 makes this receipt ready, so nothing but its owner keeps it out. Were it sent, the
  // first batch would deliver two messages instead of one.
  add_receipt(foreign_tenant, "2024-03", 2, dir / "foreign.pdf", other);

  // The third is not ready (state 1): the batch sends the first and reports the second.
  auto result = send_all_ready_quittances_with_ca(*state, server->ca_file);
  // One failure is enough for the batch to answer with an error, although a mail did go out. The
  // text carries both counts.
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(
      result.error(),
      "1 email(s) envoyé(s), 1 échec(s): Envoi à Bruno (mars 2024) impossible : Email du locataire non renseigné");
  EXPECT_EQ(scalar<std::int64_t>("SELECT etat_id FROM quittance WHERE id = " + std::to_string(first)), 3);
  // The failed receipt keeps state 2, which lets the later batch try it again once the tenant has
  // an address.
  EXPECT_EQ(scalar<std::int64_t>("SELECT etat_id FROM quittance WHERE id = " + std::to_string(second)), 2);
  EXPECT_EQ(count("quittance WHERE date_envoi IS NOT NULL"), 1);

  auto messages = server->messages();
  ASSERT_EQ(messages.size(), 1u);
  Json mail = server->decode(messages[0]);
  EXPECT_EQ(mail["envelope"]["tls"], true);
  EXPECT_EQ(mail["from"], kUser);
  EXPECT_EQ(mail["subject"], "Quittance de loyer - mars 2024");
  EXPECT_EQ(mail["body"],
            "Bonjour,\n\nVeuillez trouver ci-joint votre quittance de loyer du mois de mars 2024.\n\nCordialement,\n");

  // Once made ready and given an address, the two others go; then nothing is left.
  sql("UPDATE quittance SET etat_id = 2 WHERE id = ?1", third);
  sql("UPDATE locataire SET email = 'bruno@example.test' WHERE nom = 'Bruno'");
  // Bruno, still ready, and Chloé, now ready, make 2; Alain is in state 3 and is left out.
  EXPECT_EQ(send_all_ready_quittances_with_ca(*state, server->ca_file), 2);
  messages = server->messages();
  ASSERT_EQ(messages.size(), 3u);
  // There is no month 13 to name, so the stored key stands in the subject. The index relies on
  // messages() sorting by file name and on Chloé's mail coming last.
  EXPECT_EQ(server->decode(messages[2])["subject"], "Quittance de loyer - 2024-13");
  EXPECT_EQ(send_all_ready_quittances_with_ca(*state, server->ca_file), 0);
}

TEST_F(EmailTest, AMonthWithARemainderIsAnnouncedAsAReceipt) {
  configure(465, "Cabinet Dupré");
  struct Case {
    double reste_a_charge;
    std::string paper;  // the word of the built-in texts
  };
  // The same rule as the paper's title: from the cent the remainder rounds to.
  const std::vector<Case> cases = {{519.75, "reçu"}, {0.005, "reçu"}, {0.004, "quittance"}, {-20, "quittance"}};
  // 0.005 rounds to 0.01, so a cent is left to pay and the word is "reçu"; 0.004 rounds to 0.00
  // and leaves nothing. At -20 the remainder is negative, which makes a "quittance" as well.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].reste_a_charge);
    // A separate tenant for each case, since the receipt's id is looked up by tenant below.
    const auto tenant = add_tenant("Hugo " + std::to_string(i), "hugo@example.test");
    add_month(tenant, "2026-10", {.total_percu = 965.25, .reste_a_charge = cases[i].reste_a_charge});
    ok("generate_quittance", {{"locataireId", tenant}, {"mois", "2026-10"}});
    const auto id = scalar<std::int64_t>("SELECT id FROM quittance WHERE locataire_id = " + std::to_string(tenant));
    auto sent = send(id);
    ASSERT_TRUE(sent.has_value()) << sent.error();
    // The mails of the earlier rounds are still there, so back() picks the newest, the last by
    // file name.
    const Json mail = server->decode(server->messages().back());
    std::string word = cases[i].paper;
    EXPECT_EQ(mail["subject"], (word == "reçu" ? "Reçu" : "Quittance") + std::string(" de loyer - octobre 2026"));
    EXPECT_EQ(mail["body"], "Bonjour,\n\nVeuillez trouver ci-joint votre " + word +
                                " de loyer du mois de octobre 2026.\n\nCordialement,\nCabinet Dupré");
  }

  // The landlord's own texts are sent as written.
  configure(465, "", "Quittance {mois}", "Votre quittance de {mois}");
  // The lowest id belongs to the first case, with 519.75 left to pay: the built-in texts would say
  // "reçu", but the landlord's own wording wins. That receipt was sent before, so this also shows
  // that a single receipt can be sent again.
  ASSERT_TRUE(send(scalar<std::int64_t>("SELECT MIN(id) FROM quittance")).has_value());
  const Json mail = server->decode(server->messages().back());
  EXPECT_EQ(mail["subject"], "Quittance octobre 2026");
  EXPECT_EQ(mail["body"], "Votre quittance de octobre 2026");
}

TEST_F(EmailTest, FailuresLeaveTheReceiptAsItWas) {
  configure(465, "Cabinet Dupré");
  const auto id = generated_receipt("Zoé Martin", "zoe@example.test");
  const auto no_pdf = add_receipt(add_tenant("Sans PDF", "s@example.test"), "2024-03", 2, std::nullopt);
  const auto gone = add_receipt(add_tenant("Fichier perdu", "f@example.test"), "2024-03", 2, dir / "gone.pdf");
  fs::remove(dir / "gone.pdf");

  // One failure to provoke: the settings that differ from a working setup, the receipt to send and
  // the expected text. The defaults describe a receipt that can be sent, so a case states just
  // what it breaks.
  struct Case {
    std::string label;
    std::map<std::string, std::string> settings;
    std::string want;  // the whole text, or its beginning when it ends with "…"
    // 0 stands for the receipt made at the top of the test; another value is used as it is.
    std::int64_t receipt = 0;
    // False sends through send_quittance_email, which is not given the test CA, so the server's
    // otherwise matching certificate is refused.
    bool trust_test_ca = true;
    std::string tenant_email = "zoe@example.test";
  };
  const std::string bad_address = "Adresse destinataire invalide: ";
  // The table also fixes an order of checks: a missing PDF together with an empty server is
  // answered for the server, so the settings are judged before the file is read. Line breaks are
  // tried in the recipient, the subject, the tenant's name and the sender's name, since each ends
  // up in a header of the mail.
  const std::vector<Case> cases = {
      {"wrong password", {{"smtp_password", "wrong"}}, "Erreur SMTP : Login denied…"},
      {"nothing listening",
       {{"smtp_server", server->plain_host}},
       "Erreur SMTP : Couldn't connect to server (cause: …"},
      {"certificate not from a trusted authority",
       {},
       "Erreur SMTP : SSL peer certificate or SSH remote key was not OK…",
       0,
       false},
      {"certificate for another name",
       {{"smtp_port", "2465"}},
       "Erreur SMTP : SSL peer certificate or SSH remote key was not OK…"},
      {"port 587 without STARTTLS",
       {{"smtp_server", server->plain_host}, {"smtp_port", "587"}},
       "Erreur SMTP : Requested SSL level failed…"},
      {"sender with an at sign",
       {{"smtp_from_label", "Cabinet <nobody@>"}},
       "Adresse expediteur invalide: domaine invalide dans « nobody@ »"},
      {"user not an address",
       {{"smtp_user", "bailleur"}},
       "Utilisateur SMTP invalide: arobase manquante dans « bailleur »"},
      {"user as sender",
       {{"smtp_from_label", ""}, {"smtp_user", "bail leur@example.test"}},
       "Adresse expediteur invalide: partie locale invalide dans « bail leur@example.test »"},
      {"recipient",
       {},
       bad_address + "partie locale invalide dans « zoe..x@example.test »",
       0,
       true,
       "zoe..x@example.test"},
      {"recipient header injection",
       {},
       bad_address + "retour à la ligne interdit",
       0,
       true,
       "zoe@example.test\r\nBcc: x@example.test"},
      {"subject with a line break",
       {{"smtp_email_subject", "Quittance\r\nBcc: evil@example.test"}},
       "En-tête Subject invalide : retour à la ligne interdit"},
      {"tenant name with a line break",
       {{"smtp_email_subject", "Quittance {locataire}"}},
       "En-tête Subject invalide : retour à la ligne interdit"},
      {"sender name with a line break",
       {{"smtp_from_label", "Cabinet\nDupré"}},
       "En-tête From invalide : retour à la ligne interdit"},
      {"no server", {{"smtp_server", "  "}}, "Serveur SMTP non renseigné"},
      {"no user", {{"smtp_user", ""}}, "Utilisateur SMTP non renseigné"},
      {"blank password", {{"smtp_password", "   "}}, "Mot de passe SMTP non renseigné"},
      {"server that is not a host name",
       {{"smtp_server", "smtp.example.test/x?y"}},
       "Serveur SMTP invalide : smtp.example.test/x?y"},
      {"no tenant address", {}, "Email du locataire non renseigné", 0, true, " \t"},
      {"no PDF yet", {}, "PDF non généré pour cette quittance", no_pdf},
      {"PDF gone", {}, "Impossible de lire le PDF : No such file or directory", gone},
      {"PDF gone, no server first", {{"smtp_server", ""}}, "Serveur SMTP non renseigné", gone},
      {"unknown receipt", {}, "Quittance introuvable.", 9999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // What an earlier case stored stays in the database, so each round goes back to working
    // settings before its own values replace some of them.
    configure(465, "Cabinet Dupré");
    for (const auto& [key, value] : c.settings) store(key, value);
    // LIKE also matches the name that a previous round split with a line break, so this restores
    // the name along with the address. The address is joined into the statement as text, so the
    // ones in the table must not contain a single quote.
    sql("UPDATE locataire SET nom = 'Zoé Martin', email = '" + c.tenant_email + "' WHERE nom LIKE 'Zoé%'");
    if (c.label == "tenant name with a line break")
      sql("UPDATE locataire SET nom = 'Zoé' || char(10) || 'Martin' WHERE nom = 'Zoé Martin'");
    // Taken after the changes above, so that a difference can come from nothing but the sending.
    const std::string before = snapshot();
    auto result =
        c.trust_test_ca ? send(c.receipt ? c.receipt : id) : send_quittance_email(*state, c.receipt ? c.receipt : id);
    ASSERT_FALSE(result.has_value());
    // Once the receipt is found, its tenant and month name the error.
    const std::map<std::int64_t, std::string> tenants = {
        {id, c.label == "tenant name with a line break" ? "Zoé\nMartin" : "Zoé Martin"},
        {no_pdf, "Sans PDF"},
        {gone, "Fichier perdu"}};
    // 9999 is not in the map, so its text is expected bare: without a receipt there is no tenant
    // or month to name.
    const auto tenant = tenants.find(c.receipt ? c.receipt : id);
    const std::string want =
        tenant == tenants.end() ? c.want : "Envoi à " + tenant->second + " (mars 2024) impossible : " + c.want;
    // The "…" takes three bytes in UTF-8, hence the cut by its size instead of by one. What
    // follows the prefix in the real error is not compared.
    if (want.ends_with("…")) {
      const std::string prefix = want.substr(0, want.size() - std::string("…").size());
      EXPECT_TRUE(result.error().starts_with(prefix)) << result.error();
    } else {
      EXPECT_EQ(result.error(), want);
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(server->messages().empty());
  }
}

// A receipt filed under the documents folder in effect before the setting
// moved on is sent and archived from there; archived into the new folder, it
// is still found once the setting moves back.
TEST_F(EmailTest, AReceiptFiledBeforeTheFolderMovedIsSentAndArchived) {
  configure(465);
  const auto id = generated_receipt("Zoé Martin", "zoe@example.test");
  const fs::path earlier = scalar<std::string>("SELECT pdf_path FROM quittance WHERE id = " + std::to_string(id));
  ASSERT_EQ(earlier.parent_path(), documents / "quittances");
  // Read now, because archiving takes the file away from this path.
  const std::string pdf = read_file(earlier);
  const fs::path moved_to = dir / "Nouveau dossier";
  ok("save_document_storage_path", {{"path", moved_to.string()}});

  auto sent = send(id);
  ASSERT_TRUE(sent.has_value()) << sent.error();
  ASSERT_EQ(server->messages().size(), 1u);
  const Json mail = server->decode(server->messages()[0]);
  ASSERT_EQ(mail["attachments"].size(), 1u);
  EXPECT_EQ(read_file(mail["attachments"][0]["file"].get<std::string>()), pdf);
  EXPECT_EQ(scalar<std::int64_t>("SELECT etat_id FROM quittance WHERE id = " + std::to_string(id)), 3);

  ok("archive_quittance", {{"id", id}});
  // The archive lies under the folder in effect now, sorted by the receipt's month: 2024-03 gives
  // archives/2024/03, with the file name kept.
  const fs::path archived = moved_to / "archives" / "2024" / "03" / earlier.filename();
  EXPECT_FALSE(fs::exists(earlier));
  EXPECT_EQ(read_file(archived), pdf);
  EXPECT_EQ(ok("open_pdf", {{"id", id}}), archived.string());
  EXPECT_EQ(scalar<std::int64_t>("SELECT etat_id FROM quittance WHERE id = " + std::to_string(id)), 4);

  ok("save_document_storage_path", {{"path", nullptr}});
  EXPECT_EQ(open(archived), CommandResult("null"));
  // The launcher receives the resolved path, hence canonical() on the expected side; the two
  // spellings differ when the test's folder is reached through a link.
  EXPECT_EQ(launched, std::vector<std::string>{fs::canonical(archived).string()});
  // An archived receipt, in state 4, can still be sent: one mail from before the archiving and one
  // from after make the two expected below.
  sent = send(id);
  ASSERT_TRUE(sent.has_value()) << sent.error();
  EXPECT_EQ(server->messages().size(), 2u);
}

// Receipt rows edited by hand to name another file than one filed by the
// program in its receipts or its month's archive folder: nothing is sent,
// moved or opened, the receipt stays as it was and the file untouched.
TEST_F(EmailTest, AReceiptRowNamingAnotherFileIsNeitherSentArchivedNorOpened) {
  configure(465);
  const auto id = generated_receipt("Zoé Martin", "zoe@example.test");
  // It bears the same file name as the receipt's own PDF, so the name cannot be what decides.
  const fs::path outside = dir / "ailleurs" / "quittance_Zoé_Martin_2024-03.pdf";
  fs::create_directories(outside.parent_path());
  std::ofstream(outside) << "%PDF-1.4 not a receipt";
  // Writes a small file along with its folders and gives the path back, so the table below creates
  // its files while it is being built.
  const auto file = [](const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "%PDF-1.4 kept";
    return path;
  };
  // By its path the link lies in the receipts folder, but its target does not. A comparison of the
  // path's text alone would accept it.
  const fs::path link = documents / "quittances" / "lien.pdf";
  fs::create_symlink(outside, link);
  // A folder whose name ends in .pdf: the right place and a fitting name are not enough, it must
  // be a file.
  fs::create_directories(documents / "quittances" / "dossier.pdf");

  struct Case {
    std::string label;
    fs::path path;
    bool out_of_opener_scope;  // the page's opener refuses it as well
  };
  const std::vector<Case> cases = {
      {"outside every documents folder", outside, true},
      {"a link in the receipts folder to a file outside", link, true},
      {"a receipts folder named alike elsewhere", file(dir / "copie/Documents/Fenwara/quittances/q.pdf"), true},
      {"a documents folder never used", file(dir / "Autre dossier/quittances/q.pdf"), true},
      {"another folder of the documents folder", file(documents / "backups" / "q.pdf"), true},
      {"below the receipts folder", file(documents / "quittances" / "2024" / "q.pdf"), false},
      {"another month's archive", file(documents / "archives" / "2023" / "01" / "q.pdf"), false},
      {"a folder, not a file", documents / "quittances" / "dossier.pdf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = c.path.string();
    // is_regular_file follows links, so for the link this is the content of its target. For the
    // folder it stays empty, and the comparison at the end of the round is passed over.
    const std::string content = fs::is_regular_file(c.path) ? read_file(c.path) : "";
    // State 3 is that of a sent receipt, from which the test above archives without trouble, so
    // the refusal comes from the path and not from the state.
    sql("UPDATE quittance SET pdf_path = ?1, etat_id = 3 WHERE id = ?2", path, id);
    const std::string refused = stored_file_refused_text(path);
    const std::string before = snapshot();
    auto sent = send(id);
    ASSERT_FALSE(sent.has_value());
    // The three commands share one refusal text; the mail error puts the tenant and the month in
    // front of it.
    EXPECT_EQ(sent.error(), mail_not_sent_text("Zoé Martin", "mars 2024", refused));
    EXPECT_EQ(err("archive_quittance", {{"id", id}}), refused);
    EXPECT_EQ(err("open_pdf", {{"id", id}}), refused);
    if (c.out_of_opener_scope) {
      EXPECT_EQ(open(c.path), CommandResult(fail("Not allowed to open path " + path)));
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(server->messages().empty());
    if (!content.empty()) {
      EXPECT_EQ(read_file(c.path), content);
    }
  }
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(outside), "%PDF-1.4 not a receipt");
  // A receipt of 2024-03 would be archived below this folder, so its absence shows that archiving
  // stopped before it prepared a target.
  EXPECT_FALSE(fs::exists(documents / "archives" / "2024"));
}

// Servers that never finish: each receipt fails at its deadline, as the
// other failures do, and leaves the database as it was.
TEST_F(EmailTest, AServerThatStallsFailsTheReceiptAtItsDeadlineAndChangesNothing) {
  const auto id = generated_receipt("Zoé Martin", "zoe@example.test");
  // One second to connect and two for the whole exchange. Port 2600 runs into the first limit;
  // port 2601, which takes the message and leaves its end unanswered, runs into the second.
  const SmtpDeadlines deadlines{1s, 2s};
  struct Case {
    std::uint16_t port;
    std::string want;
  };
  const std::string named = "Envoi à Zoé Martin (mars 2024) impossible : ";
  for (const auto& c : std::vector<Case>{{2600, named + "Erreur SMTP : délai de connexion dépassé (1 s)"},
                                         {2601, named + "Erreur SMTP : délai d'envoi dépassé (2 s)"}}) {
    SCOPED_TRACE(c.port);
    configure(c.port);
    const std::string before = snapshot();
    const auto started = std::chrono::steady_clock::now();
    auto result = send_quittance_email_with_ca(*state, id, server->ca_file, deadlines);
    EXPECT_LT(std::chrono::steady_clock::now() - started, deadlines.whole + 700ms);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.want);
    EXPECT_EQ(snapshot(), before);
  }
  // In a batch the receipt is named with the same text.
  configure(2601);
  // Puts the receipt in a state the batch picks up. The snapshot comes afterwards, so this change
  // is not counted as one made by the sending.
  ok("set_quittance_state", {{"id", id}, {"code", "VALIDEE"}});
  const std::string before = snapshot();
  auto batch = send_all_ready_quittances_with_ca(*state, server->ca_file, deadlines);
  ASSERT_FALSE(batch.has_value());
  EXPECT_EQ(batch.error(), "0 email(s) envoyé(s), 1 échec(s): " + named + "Erreur SMTP : délai d'envoi dépassé (2 s)");
  EXPECT_EQ(snapshot(), before);
}

// Once the server fails to connect or to answer in time, the rest of the
// batch is not tried: the batch ends within about one deadline, every
// receipt named by its tenant and month, none marked sent. A server that
// answers, even with a refusal, is asked for each receipt.
TEST_F(EmailTest, ABatchStopsAtTheFirstReceiptTheServerDoesNotAnswer) {
  const SmtpDeadlines deadlines{1s, 2s};
  const std::vector<std::string> tenants = {"Alain Roux", "Bruno Petit", "Chloé Martin", "Denis Blanc"};
  for (const auto& nom : tenants) {
    // The four receipts share an address and a month, so the names alone tell the lines of the
    // report apart.
    const auto id = generated_receipt(nom, "locataire@example.test", "2026-03");
    ok("set_quittance_state", {{"id", id}, {"code", "VALIDEE"}});
  }
  struct Case {
    std::string label;
    std::string host;
    std::uint16_t port;
    std::string first;  // the first receipt's reason, or its beginning when it ends with "…"
    // True when the server gave no answer at all: the first receipt then bears the real reason and
    // the others "serveur sans réponse". When false, each line must bear the first one's reason.
    bool stops;
  };
  const std::vector<Case> cases = {
      {"silent after the message", server->host, 2601, "Erreur SMTP : délai d'envoi dépassé (2 s)", true},
      {"silent from the start", server->host, 2600, "Erreur SMTP : délai de connexion dépassé (1 s)", true},
      {"nothing listening", server->plain_host, 465, "Erreur SMTP : Couldn't connect to server (cause: …", true},
      {"wrong password", server->host, 465, "Erreur SMTP : Login denied…", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    configure(c.port);
    store("smtp_server", c.host);
    if (!c.stops) store("smtp_password", "mauvais");
    const std::string before = snapshot();
    const auto started = std::chrono::steady_clock::now();
    auto result = send_all_ready_quittances_with_ca(*state, server->ca_file, deadlines);
    // The limit is 2 s plus 1 s. If all four receipts were tried on port 2601, at 2 s each, the
    // batch would take about 8 s; on port 2600, at 1 s each, about 4 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, deadlines.whole + 1s);
    ASSERT_FALSE(result.has_value());
    const std::string head = "0 email(s) envoyé(s), 4 échec(s): ";
    ASSERT_TRUE(result.error().starts_with(head)) << result.error();
    const auto lines = report_lines(result.error().substr(head.size()));
    // This has to be an ASSERT, because the loop below uses the line's index to read tenants.
    ASSERT_EQ(lines.size(), tenants.size()) << result.error();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string reason = i > 0 && c.stops ? "serveur sans réponse" : c.first;
      const std::string want = "Envoi à " + tenants[i] + " (mars 2026) impossible : " + reason;
      if (want.ends_with("…")) {
        EXPECT_TRUE(lines[i].starts_with(want.substr(0, want.size() - std::string("…").size()))) << lines[i];
      } else {
        EXPECT_EQ(lines[i], want);
      }
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(server->messages().empty());
  }
}

// While a receipt waits on a silent server, the other commands answer as
// usual: the sending runs beside them and holds the connection only for its
// reads and writes.
TEST_F(EmailTest, OtherCommandsAnswerWhileAReceiptWaitsOnASilentServer) {
  const auto id = generated_receipt("Zoé Martin", "zoe@example.test");
  configure(2600);
  const std::string before = snapshot();
  // Longer than in the other tests: the pause of 300 ms and three rounds of commands must fit into
  // the 3 s before the connection attempt gives up, or the sending would no longer be waiting when
  // that is checked.
  const SmtpDeadlines deadlines{3s, 6s};
  // The function refers to id and deadlines, which are declared before the worker and so outlive
  // it.
  CommandWorker worker(state.get(), [&](const std::string& name, const std::string& args) -> CommandResult {
    // The real dispatcher, the sending with the test's authority and deadlines.
    if (name == "send_quittance_email") {
      return encode_value(send_quittance_email_with_ca(*state, id, server->ca_file, deadlines));
    }
    return invoke_command(state.get(), name, args);
  });
  // The lambda is called on the spot: usual is the time one list_locataires takes with no sending
  // under way, the yardstick for the calls below.
  const auto usual = [&] {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(worker.call("list_locataires", "{}").has_value());
    return std::chrono::steady_clock::now() - started;
  }();

  std::promise<CommandResult> sent;
  const auto started = std::chrono::steady_clock::now();
  worker.submit("send_quittance_email", Json{{"quittanceId", id}}.dump(),
                [&](CommandResult result) { sent.set_value(std::move(result)); });
  auto answer = sent.get_future();
  // Gives the sending time to read its receipt and reach the server, so that the calls below run
  // while it waits.
  std::this_thread::sleep_for(300ms);
  for (int i = 0; i < 3; ++i) {
    const auto listed = std::chrono::steady_clock::now();
    const auto tenants = worker.call("list_locataires", "{}");
    ASSERT_TRUE(tenants.has_value()) << tenants.error();
    EXPECT_NE(tenants->find("Zoé Martin"), std::string::npos);
    // If the sending held the connection while it waited, the first call could stand still for the
    // roughly 2.7 s left of the deadline, far beyond usual plus 200 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - listed, usual + 200ms);
    EXPECT_TRUE(worker.call("get_app_version", "{}").has_value());
  }
  // The sending is still waiting on the server meanwhile, then fails at its deadline.
  EXPECT_EQ(answer.wait_for(0s), std::future_status::timeout);
  // get() blocks until the callback has filled the promise, so the end of the sending needs no
  // guessed pause.
  EXPECT_EQ(answer.get(),
            CommandResult(
                fail("Envoi à Zoé Martin (mars 2024) impossible : Erreur SMTP : délai de connexion dépassé (3 s)")));
  EXPECT_GE(std::chrono::steady_clock::now() - started, deadlines.connect);
  EXPECT_EQ(snapshot(), before);
}

// Settings that cannot send anything: one message for the whole batch, no server needed.
class EmailSettingsTest : public ReceiptFixture {};

TEST_F(EmailSettingsTest, IncompleteSettingsAnswerTheBatchOnceAndChangeNothing) {
  // Three ready receipts, so that an answer given per receipt would show: the expected text has
  // neither counts nor tenant names.
  for (int i = 0; i < 3; ++i) {
    const auto tenant = add_tenant("Locataire " + std::to_string(i), "l" + std::to_string(i) + "@example.test");
    add_receipt(tenant, "2024-03", 2, dir / ("r" + std::to_string(i) + ".pdf"));
  }
  struct Case {
    std::string server, user, password, want;
  };
  const std::string server_missing = "Serveur SMTP non renseigné — configurez SMTP dans les paramètres.";
  const std::string login_missing = "Identifiants SMTP manquants — configurez SMTP dans les paramètres.";
  // Blanks count as empty. The second case lacks both server and login and is answered for the
  // server, so that one is checked first.
  for (const auto& c : std::vector<Case>{{"", "u@example.test", "pw", server_missing},
                                         {"  ", "", "", server_missing},
                                         {"smtp.example.test", " ", "pw", login_missing},
                                         {"smtp.example.test", "u@example.test", "   ", login_missing}}) {
    SCOPED_TRACE(c.want + " / " + c.server + "|" + c.user + "|" + c.password);
    ok("save_smtp_config", {{"config",
                             {{"server", c.server},
                              {"port", 465},
                              {"user", c.user},
                              {"password", c.password},
                              {"from_label", ""},
                              {"email_subject", ""},
                              {"email_body", ""}}}});
    const auto before = snapshot();
    EXPECT_EQ(err("send_all_ready_quittances"), c.want);
    EXPECT_EQ(snapshot(), before);
  }
  // Nothing ready: nothing to send, whatever the settings.
  sql("UPDATE quittance SET etat_id = 1");
  // The settings are still those of the last case, with a blank password. The answer 0 shows that
  // an empty batch is settled before the settings are judged.
  EXPECT_EQ(ok("send_all_ready_quittances"), 0);
}

}  // namespace
}  // namespace fw::test
