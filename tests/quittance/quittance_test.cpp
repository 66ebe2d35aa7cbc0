// The receipt register and the generation of receipts, through the commands
// as the interface calls them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "quittance/receipt_fixture.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// These tests run the receipt commands by name against a fixture database and a documents folder,
// then check the returned value, the rows in the quittance table and the files on disk together. A
// receipt starts as a PDF under "quittances" with a row holding its path and a numeric state: 2
// once generated, 3 when sent, 4 when archived, at which point its file moves under "archives".
// Refusal cases compare a snapshot taken before the command with one taken after it, so an error
// that still changed something fails the test. Commands see the data of the active owner, so many
// cases add a second owner whose rows must stay out of reach.
constexpr const char* kMissingData = "Impossible de générer la quittance : données manquantes (bailleur ou loyer).";

// Adds the receipts folder, a PDF counter and a shortcut for generating one receipt to the shared
// fixture.
class QuittanceTest : public ReceiptFixture {
 protected:
  fs::path receipts() const { return documents / "quittances"; }

  // A folder that does not exist yet counts as zero, because directory_iterator would throw on it.
  // Temporary files are not counted: the extension of "x.pdf.tmp0123abcd" is ".tmp0123abcd", not
  // ".pdf".
  std::size_t pdf_count() const {
    if (!fs::exists(receipts())) return 0;
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(receipts())) n += entry.path().extension() == ".pdf";
    return n;
  }

  // Returns the path the command reports, which the tests compare with both the disk and the
  // pdf_path column.
  std::string generate(std::int64_t tenant, const std::string& mois) {
    return ok("generate_quittance", {{"locataireId", tenant}, {"mois", mois}}).get<std::string>();
  }
};

TEST_F(QuittanceTest, GenerationWritesTheFileAndARowReadyToSend) {
  add_bailleur();
  const auto tenant = add_tenant("Atelier & Co. S.A.");
  add_month(tenant, "2024-03");

  const std::string path = generate(tenant, "2024-03");
  // Each character unfit for the name becomes one underscore, with no merging: " & " gives three,
  // ". " gives two, and the final dot gives one more just before the separator, hence
  // "S_A__2024-03".
  EXPECT_EQ(path, (receipts() / "quittance_Atelier___Co__S_A__2024-03.pdf").string());
  EXPECT_TRUE(read_file(path).starts_with("%PDF-"));

  EXPECT_EQ(count("quittance"), 1);
  // State 2 is the one labelled "Validée pour envoi": a new receipt skips state 1 and can be sent
  // at once.
  EXPECT_EQ(scalar<std::int64_t>("SELECT etat_id FROM quittance"), 2);
  EXPECT_EQ(scalar<std::string>("SELECT pdf_path FROM quittance"), path);
  EXPECT_EQ(scalar<std::int64_t>("SELECT owner_id FROM quittance"), active_owner());
  const auto date_gen = scalar<std::string>("SELECT date_gen FROM quittance");
  EXPECT_TRUE(std::regex_match(date_gen, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << date_gen;

  // Regenerating a sent and archived receipt makes it ready again, keeps its
  // sending time and forgets its archiving.
  const auto id = scalar<std::int64_t>("SELECT id FROM quittance");
  // Puts the row in the archived state with both dates filled, so that each column shows whether
  // regeneration resets or keeps it. The year 2000 in date_gen makes the refresh visible even when
  // both generations fall within the same second.
  sql("UPDATE quittance SET etat_id = 4, date_envoi = '2024-03-06 08:00:00', "
      "date_archivage = '2024-04-01 08:00:00', date_gen = '2000-01-01T00:00:00'");
  EXPECT_EQ(generate(tenant, "2024-03"), path);
  EXPECT_EQ(count("quittance"), 1);
  // The same id shows that the row was updated in place; a delete followed by an insert could also
  // leave a count of 1.
  EXPECT_EQ(scalar<std::int64_t>("SELECT id FROM quittance"), id);
  EXPECT_EQ(scalar<std::int64_t>("SELECT etat_id FROM quittance"), 2);
  EXPECT_EQ(scalar<std::string>("SELECT date_envoi FROM quittance"), "2024-03-06 08:00:00");
  EXPECT_EQ(count("quittance WHERE date_archivage IS NULL"), 1);
  EXPECT_NE(scalar<std::string>("SELECT date_gen FROM quittance"), "2000-01-01T00:00:00");
  EXPECT_EQ(pdf_count(), 1u);
}

TEST_F(QuittanceTest, MissingDataIsRefusedAndWritesNothing) {
  const auto tenant = add_tenant("Zoé Martin");
  add_month(tenant, "2024-03");
  const auto other_owner = add_owner("SCI Voisine");
  const auto foreign = add_tenant("Étranger", "e@example.test", other_owner);
  // The foreign and the removed tenant both get a rent row for March, so their refusal can only
  // come from the owner or the deletion, not from missing rent.
  add_month(foreign, "2024-03", {}, other_owner);
  const auto removed = add_tenant("Parti");
  add_month(removed, "2024-03");
  sql("UPDATE locataire SET deleted_at = CURRENT_TIMESTAMP WHERE nom = 'Parti'");

  struct Case {
    std::string label;
    std::int64_t tenant;
    std::string mois;
    std::string want;
  };
  // Runs each case against the current landlord setup. No generation succeeds in this test, so the
  // PDF count must stay at zero throughout, not merely unchanged.
  auto check = [&](const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label);
      const std::string before = snapshot();
      EXPECT_EQ(err("generate_quittance", {{"locataireId", c.tenant}, {"mois", c.mois}}), c.want);
      EXPECT_EQ(snapshot(), before);
      EXPECT_EQ(pdf_count(), 0u);
    }
  };

  // Without a landlord identity of the active owner, even an unknown tenant is missing data.
  add_bailleur("", other_owner);
  // The landlord is checked before the tenant: id 9999 gives the missing data message here, but
  // "Locataire introuvable" below once a landlord exists. The identity just added belongs to the
  // other owner and must not count.
  check({{"no landlord", tenant, "2024-03", kMissingData},
         {"no landlord, unknown tenant", 9999, "2024-03", kMissingData}});

  add_bailleur();
  // With the landlord in place, each case reaches a later check. The month becomes part of the
  // file name, so its format has to be strict: "../../x" would otherwise lead out of the receipts
  // folder.
  check({
      {"no rent row for the month", tenant, "2024-04", kMissingData},
      {"tenant of another owner", foreign, "2024-03", "Locataire introuvable pour le bailleur actif."},
      {"soft-deleted tenant", removed, "2024-03", "Locataire introuvable pour le bailleur actif."},
      {"unknown tenant", 9999, "2024-03", "Locataire introuvable pour le bailleur actif."},
      {"month without zero", tenant, "2024-3", "Mois invalide : 2024-3 (format attendu AAAA-MM)."},
      {"empty month", tenant, "", "Mois invalide :  (format attendu AAAA-MM)."},
      {"month with a path in it", tenant, "../../x", "Mois invalide : ../../x (format attendu AAAA-MM)."},
  });
}

TEST_F(QuittanceTest, TenantsWhoseNamesGiveTheSameFileKeepTheirOwnReceipts) {
  add_bailleur();
  const auto first = add_tenant("A.B");
  const auto second = add_tenant("A B");
  add_month(first, "2024-03");
  // A different amount makes the two PDFs differ in content, so the comparison below would notice
  // if the second receipt had overwritten the first.
  add_month(second, "2024-03", {.total_percu = 123.45});

  const auto first_path = generate(first, "2024-03");
  const auto second_path = generate(second, "2024-03");
  EXPECT_EQ(first_path, (receipts() / "quittance_A_B_2024-03.pdf").string());
  // The first tenant takes the plain name; the second finds it in use and gets its own tenant id
  // as a suffix, for example "quittance_A_B_2024-03_2.pdf" for id 2.
  EXPECT_EQ(second_path, (receipts() / ("quittance_A_B_2024-03_" + std::to_string(second) + ".pdf")).string());
  EXPECT_NE(read_file(first_path), read_file(second_path));

  // Each keeps its own name when generated again.
  EXPECT_EQ(generate(first, "2024-03"), first_path);
  EXPECT_EQ(generate(second, "2024-03"), second_path);
  // Still two files: regeneration overwrites each tenant's own PDF and does not treat its existing
  // name as a clash.
  EXPECT_EQ(pdf_count(), 2u);
}

TEST_F(QuittanceTest, FileNamesReplaceControlCharactersAndFitTheFileSystem) {
  add_bailleur();
  struct Case {
    std::string nom;
    std::string stem;  // the file name without "quittance_" and "_2024-03.pdf"
  };
  // 228 letters plus the 22 bytes around them make 250, which fits in 255 by itself, but the
  // 12-byte temporary suffix would bring it to 262. The name is therefore cut to 200 bytes.
  const std::string long_name(228, 'L');
  std::string accents = "a";
  // Each "é" takes two bytes in UTF-8, so the name is 1 + 150 × 2 = 301 bytes long. A cut at 200
  // would split the hundredth "é", so the expected stem stops at 199 bytes: the "a" and 99 whole
  // characters.
  for (int i = 0; i < 150; ++i) accents += "é";
  // The explicit lengths 14 and 3 matter for the raw strings: without one, "A\0B" would end at its
  // null byte and the case would test just "A".
  const std::vector<Case> cases = {
      {std::string("Zo\xC3\xA9\x01\x7f\tMartin\n", 14), "Zoé___Martin_"},
      {std::string("A\0B", 3), "A_B"},
      {long_name, std::string(200, 'L')},
      // Cut before a character, never inside it.
      {accents, accents.substr(0, 199)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    const auto tenant = add_tenant(c.nom);
    add_month(tenant, "2024-03");
    const fs::path path = generate(tenant, "2024-03");
    EXPECT_EQ(path, receipts() / ("quittance_" + c.stem + "_2024-03.pdf"));
    EXPECT_TRUE(fs::is_regular_file(path));
    // The row must hold the shortened name actually used on disk, or the receipt could not be
    // found again from the register.
    EXPECT_EQ(scalar<std::string>("SELECT pdf_path FROM quittance WHERE locataire_id = " + std::to_string(tenant)),
              path.string());
  }

  // Two names cut to the same one still give two files.
  const auto first = add_tenant(std::string(250, 'X') + "1");
  // The two names differ only in their 251st byte, beyond the cut at 200, so they collide although
  // the tenants' full names are distinct.
  const auto second = add_tenant(std::string(250, 'X') + "2");
  add_month(first, "2024-03");
  add_month(second, "2024-03", {.total_percu = 123.45});
  const fs::path first_path = generate(first, "2024-03");
  const fs::path second_path = generate(second, "2024-03");
  EXPECT_EQ(first_path.filename(), "quittance_" + std::string(200, 'X') + "_2024-03.pdf");
  EXPECT_EQ(second_path.filename(),
            "quittance_" + std::string(200, 'X') + "_2024-03_" + std::to_string(second) + ".pdf");
  EXPECT_NE(read_file(first_path), read_file(second_path));
  // The longest name with its id and the writer's temporary suffix fits in 255 bytes.
  EXPECT_LE(second_path.filename().string().size() + 12, 255u);
  // Worst case for the id: 19 fixed characters, 19 digits and ".pdf" make 42, plus 200 for the
  // name and 12 for the temporary suffix gives 254, one byte under the limit. Lengthening any of
  // these parts means shortening the name.
  EXPECT_LE(std::string("quittance__2024-03_" + std::to_string(INT64_MAX) + ".pdf").size() + 200 + 12, 255u);
}

TEST_F(QuittanceTest, GenerationRemovesTheReceiptsLeftHalfWritten) {
  add_bailleur();
  const auto tenant = add_tenant("Zoé Martin");
  add_month(tenant, "2024-03");
  // Nothing has created the folder yet, and an ofstream fails silently when its folder is missing.
  // The abandoned files would then never exist and the checks that they are gone would prove
  // nothing.
  fs::create_directories(receipts());
  // A leftover is "quittance_", anything, ".pdf.tmp" and exactly eight lowercase hex digits. The
  // second name belongs to another tenant and month, so the cleanup covers the whole folder and
  // not just the receipt being generated.
  const std::vector<std::string> abandoned = {"quittance_Zoé_Martin_2024-03.pdf.tmp0123abcd",
                                              "quittance_Autre_2024-02_7.pdf.tmpffffffff"};
  // Each name misses the pattern in one respect: no temporary suffix, no "quittance_" prefix,
  // seven digits, uppercase digits, another extension, or text after the suffix. Loosening the
  // pattern would delete files that are not leftovers.
  const std::vector<std::string> kept = {
      "quittance_Autre_2024-02.pdf",         "autre.pdf.tmp0123abcd",
      "quittance_A_2024-02.pdf.tmp0123abc",  "quittance_A_2024-02.pdf.tmp0123ABCD",
      "quittance_A_2024-02.txt.tmp0123abcd", "quittance_A_2024-02.pdf.tmp0123abcd.x"};
  for (const auto& name : abandoned) std::ofstream(receipts() / name) << "%PDF-1.4 moitié";
  for (const auto& name : kept) std::ofstream(receipts() / name) << "garder";

  generate(tenant, "2024-03");
  for (const auto& name : abandoned) EXPECT_FALSE(fs::exists(receipts() / name)) << name;
  for (const auto& name : kept) EXPECT_EQ(read_file(receipts() / name), "garder") << name;

  // The batch does the same.
  std::ofstream(receipts() / abandoned[0]) << "%PDF-1.4 moitié";
  ok("generate_all_locataires_for_mois", {{"mois", "2024-03"}});
  EXPECT_FALSE(fs::exists(receipts() / abandoned[0]));
}

TEST_F(QuittanceTest, GenerateAllReportsEachFailureAndKeepsTheOthers) {
  add_bailleur();
  const auto alice = add_tenant("Alice");
  const auto bruno = add_tenant("Bruno");
  const auto chloe = add_tenant("Chloé");
  for (auto id : {chloe, alice, bruno}) add_month(id, "2024-03");
  // A tenant without a rent row for the month is skipped by the batch and not counted as a
  // failure, although generating that tenant's receipt alone would be refused. The same goes for
  // the soft-deleted tenant below.
  add_tenant("Sans loyer");
  const auto removed = add_tenant("Parti");
  add_month(removed, "2024-03");
  sql("UPDATE locataire SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", removed);

  // Bruno's receipt cannot be written: a folder stands where its file goes.
  fs::create_directories(receipts() / "quittance_Bruno_2024-03.pdf" / "blocking");
  // One failure makes the whole command return an error, yet the two other receipts are written
  // and keep their rows. The message carries both counts for that reason.
  const std::string message = err("generate_all_locataires_for_mois", {{"mois", "2024-03"}});
  // The comparison stops before the cause of the write failure, as that text may depend on the
  // system.
  const std::string prefix =
      "2 quittance(s) générée(s), 1 échec(s): locataire " + std::to_string(bruno) + ": Erreur génération PDF : ";
  EXPECT_TRUE(message.starts_with(prefix)) << message;
  // Failures are joined with " | ", so its absence means that Bruno's is the only one.
  EXPECT_EQ(message.find(" | "), std::string::npos) << message;
  EXPECT_EQ(count("quittance WHERE locataire_id IN (" + std::to_string(alice) + "," + std::to_string(chloe) + ")"), 2);
  // A failed write must leave no row, otherwise the register would point to a PDF that does not
  // exist.
  EXPECT_EQ(count("quittance WHERE locataire_id = " + std::to_string(bruno)), 0);
  EXPECT_EQ(count("quittance WHERE locataire_id = " + std::to_string(removed)), 0);

  fs::remove_all(receipts() / "quittance_Bruno_2024-03.pdf");
  // With the folder gone all three succeed; Alice and Chloé are regenerated and counted again. A
  // month without any rent row, as on the next line, gives zero and is not an error.
  EXPECT_EQ(ok("generate_all_locataires_for_mois", {{"mois", "2024-03"}}), 3);
  EXPECT_EQ(ok("generate_all_locataires_for_mois", {{"mois", "2024-05"}}), 0);

  // An owner without landlord identity: every tenant fails, in name order.
  const auto owner = add_owner("SCI Sans Bailleur");
  const auto yves = add_tenant("Yves", "y@example.test", owner);
  // Xavier is added after Yves, so order of insertion would list Yves first. Finding Xavier first
  // in the message shows that the batch sorts by name.
  const auto xavier = add_tenant("Xavier", "x@example.test", owner);
  add_month(yves, "2024-03", {}, owner);
  add_month(xavier, "2024-03", {}, owner);
  ASSERT_TRUE(store_active_owner(db(), owner).has_value());
  const std::string before = snapshot();
  EXPECT_EQ(err("generate_all_locataires_for_mois", {{"mois", "2024-03"}}),
            "0 quittance(s) générée(s), 2 échec(s): locataire " + std::to_string(xavier) + ": " + kMissingData +
                " | locataire " + std::to_string(yves) + ": " + kMissingData);
  EXPECT_EQ(snapshot(), before);
  // A malformed month is refused once for the whole batch, before any tenant is tried, so the
  // message has no counts or tenant list.
  EXPECT_EQ(err("generate_all_locataires_for_mois", {{"mois", "mars"}}),
            "Mois invalide : mars (format attendu AAAA-MM).");
}

TEST_F(QuittanceTest, StateChangesFollowTheRules) {
  const auto tenant = add_tenant("Zoé Martin");
  std::vector<std::int64_t> ids;
  // One receipt per state, so ids[n - 1] starts in state n with month 2024-0n and file rn.pdf. The
  // deletion and archiving checks below rely on this numbering.
  for (std::int64_t etat = 1; etat <= 4; ++etat) {
    ids.push_back(
        add_receipt(tenant, "2024-0" + std::to_string(etat), etat, receipts() / ("r" + std::to_string(etat) + ".pdf")));
  }

  // Codes are exact: anything else changes nothing.
  for (const std::string code : {"envoyee", "SENT", "", "VALIDEE "}) {
    SCOPED_TRACE(code);
    const std::string before = snapshot();
    EXPECT_EQ(err("set_quittance_state", {{"id", ids[0]}, {"code", code}}), "Code état inconnu : " + code);
    EXPECT_EQ(snapshot(), before);
  }

  // An old sending date is planted first, to show that ENVOYEE stamps a new one even when the
  // column is already filled.
  sql("UPDATE quittance SET date_envoi = '2000-01-01 00:00:00' WHERE id = ?1", ids[0]);
  ok("set_quittance_state", {{"id", ids[0]}, {"code", "ENVOYEE"}});
  EXPECT_EQ(scalar<std::int64_t>("SELECT etat_id FROM quittance WHERE id = " + std::to_string(ids[0])), 3);
  const auto sent_at = scalar<std::string>("SELECT date_envoi FROM quittance WHERE id = " + std::to_string(ids[0]));
  EXPECT_NE(sent_at, "2000-01-01 00:00:00");
  ok("set_quittance_state", {{"id", ids[0]}, {"code", "VALIDEE"}});
  EXPECT_EQ(scalar<std::int64_t>("SELECT etat_id FROM quittance WHERE id = " + std::to_string(ids[0])), 2);
  // Going back to VALIDEE changes the state but keeps the sending date, just as regeneration does.
  EXPECT_EQ(scalar<std::string>("SELECT date_envoi FROM quittance WHERE id = " + std::to_string(ids[0])), sent_at);
  // The journal uses the state code as the action and "tenant name / month" as the label, so the
  // entry can be read without looking up the receipt.
  EXPECT_EQ(count("audit_log WHERE action = 'VALIDEE' AND entity_type = 'quittance' AND entity_id = " +
                  std::to_string(ids[0]) + " AND entity_label = 'Zoé Martin / 2024-01'"),
            1);
  // An unknown id changes nothing but is still journaled.
  ok("set_quittance_state", {{"id", 9999}, {"code", "ARCHIVEE"}});
  EXPECT_EQ(count("audit_log WHERE entity_id = 9999 AND entity_label = ''"), 1);
  // Puts the first receipt back in state 1, so that the loops below meet all four states again.
  ok("set_quittance_state", {{"id", ids[0]}, {"code", "GENEREE"}});

  // Sent and archived receipts cannot be deleted; the others go, their files stay.
  for (const auto id : {ids[2], ids[3]}) {
    const std::string before = snapshot();
    EXPECT_EQ(err("delete_quittance", {{"id", id}}), "Impossible de supprimer une quittance envoyée ou archivée");
    EXPECT_EQ(snapshot(), before);
  }
  // Only a sent receipt can be archived.
  for (const auto id : {ids[0], ids[1], ids[3]}) {
    const std::string before = snapshot();
    EXPECT_EQ(err("archive_quittance", {{"id", id}}), "Seules les quittances envoyées peuvent être archivées");
    EXPECT_EQ(snapshot(), before);
  }
  // Deletion has to come after the archiving loop, which needs these two receipts to exist in
  // order to be refused for their state.
  for (const auto id : {ids[0], ids[1]}) ok("delete_quittance", {{"id", id}});
  EXPECT_EQ(count("quittance"), 2);
  EXPECT_TRUE(fs::exists(receipts() / "r1.pdf"));
  EXPECT_TRUE(fs::exists(receipts() / "r2.pdf"));

  // Another owner's receipt is out of reach.
  const auto other = add_owner("SCI Voisine");
  // The foreign receipt is in state 3, which archiving would accept and deletion would refuse with
  // another message. Getting "Quittance introuvable." from both shows that ownership is checked
  // before state.
  const auto foreign = add_receipt(add_tenant("Étranger", "", other), "2024-03", 3, std::nullopt, other);
  for (const char* command : {"delete_quittance", "archive_quittance", "open_pdf"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(err(command, {{"id", foreign}}), "Quittance introuvable.");
  }
}

TEST_F(QuittanceTest, ListFiltersByYearAndTenantWithinTheActiveOwner) {
  const auto zoe = add_tenant("Zoé");
  const auto alain = add_tenant("Alain");
  const auto other = add_owner("SCI Voisine");
  const auto foreign = add_tenant("Étranger", "", other);
  add_receipt(zoe, "2024-03", 2, std::nullopt);
  add_receipt(alain, "2024-03", 3, std::nullopt);
  add_receipt(alain, "2023-12", 4, std::nullopt);
  add_receipt(foreign, "2024-02", 2, std::nullopt);  // tenant of another owner, row of ours
  // This row belongs to the active owner but its tenant does not. It must appear in none of the
  // lists below, so the query has to check the owner of both.
  sql("UPDATE quittance SET owner_id = ?1 WHERE locataire_id = ?2", active_owner(), foreign);
  const auto odd = add_receipt(zoe, "2024-01", 2, std::nullopt);
  // State 9 does not exist, so the foreign key would reject the update. Enforcement is switched
  // off for this one statement and restored at once.
  sql("PRAGMA foreign_keys = OFF");
  sql("UPDATE quittance SET etat_id = 9 WHERE id = ?1", odd);
  sql("PRAGMA foreign_keys = ON");

  // Reduces each row to "name month", so one comparison checks both which receipts are listed and
  // in what order.
  auto listed = [&](const Json& args) {
    std::vector<std::string> out;
    for (const auto& q : ok("list_quittances", args))
      out.push_back(q["loc_nom"].get<std::string>() + " " + q["mois"].get<std::string>());
    return out;
  };
  using V = std::vector<std::string>;
  // Newest month first, then tenant name within a month: Alain comes before Zoé in March 2024,
  // though Zoé's receipt was added first.
  EXPECT_EQ(listed(Json::object()), (V{"Alain 2024-03", "Zoé 2024-03", "Zoé 2024-01", "Alain 2023-12"}));
  // A null tenant means no tenant filter, and an empty year, on the next line, means no year
  // filter.
  EXPECT_EQ(listed({{"annee", "2024"}, {"locataireId", nullptr}}), (V{"Alain 2024-03", "Zoé 2024-03", "Zoé 2024-01"}));
  EXPECT_EQ(listed({{"annee", ""}}), listed(Json::object()));
  // The year is a plain prefix, never a pattern.
  EXPECT_EQ(listed({{"annee", "202_"}}), V{});
  // As a LIKE pattern, "202_" would match both 2023 and 2024, and "%" would match every row.
  EXPECT_EQ(listed({{"annee", "%"}}), V{});
  EXPECT_EQ(listed({{"locataireId", alain}}), (V{"Alain 2024-03", "Alain 2023-12"}));
  // The year must be a string; the number 2024 is refused while the arguments are read. A result
  // of 0 from rfind means the message starts with this text.
  EXPECT_EQ(err("list_quittances", {{"annee", 2024}}).rfind("invalid args `annee` for command `list_quittances`", 0),
            0u);

  // A soft-deleted tenant's receipts stay listed; an unknown state reads "?".
  sql("UPDATE locataire SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", zoe);
  const auto all = ok("list_quittances", {{"locataireId", zoe}});
  ASSERT_EQ(all.size(), 2u);
  // Order is newest first, so index 1 is the January receipt that was given state 9.
  EXPECT_EQ(all[1]["etat_label"], "?");
  EXPECT_EQ(all[0]["etat_label"], "Validée pour envoi");
  // Fixes the number of fields per row, so adding or dropping one in the command has to be matched
  // here.
  EXPECT_EQ(all[0].size(), 11u);
  EXPECT_EQ(all[0]["loc_email"], "zoe@example.test");
}

TEST_F(QuittanceTest, ArchivingMovesTheFileAndNeverLosesOne) {
  const auto tenant = add_tenant("Zoé Martin");
  const fs::path archive = documents / "archives" / "2024" / "03";

  // A sent receipt's file goes into archives/2024/03 under its own name.
  const auto sent = add_receipt(tenant, "2024-03", 3, receipts() / "quittance_Zoé_2024-03.pdf");
  ok("archive_quittance", {{"id", sent}});
  EXPECT_EQ(scalar<std::int64_t>("SELECT etat_id FROM quittance WHERE id = " + std::to_string(sent)), 4);
  EXPECT_EQ(count("quittance WHERE date_archivage IS NOT NULL AND id = " + std::to_string(sent)), 1);
  EXPECT_FALSE(fs::exists(receipts() / "quittance_Zoé_2024-03.pdf"));
  EXPECT_EQ(read_file(archive / "quittance_Zoé_2024-03.pdf"), "%PDF-1.4 receipt 2024-03");
  EXPECT_EQ(ok("open_pdf", {{"id", sent}}), (archive / "quittance_Zoé_2024-03.pdf").string());
  // The receipt is now in state 4, so a second archiving is refused and cannot move the file
  // again.
  EXPECT_EQ(err("archive_quittance", {{"id", sent}}), "Seules les quittances envoyées peuvent être archivées");

  // A file of the same name already archived is kept; the new one takes a suffix.
  const auto again = add_receipt(add_tenant("Autre"), "2024-03", 3, receipts() / "quittance_Zoé_2024-03.pdf");
  // The source name is free again because the first file was moved away. Both receipts aim for the
  // same archive name, and the suffix " (2)" goes before the extension.
  ok("archive_quittance", {{"id", again}});
  EXPECT_EQ(read_file(archive / "quittance_Zoé_2024-03.pdf"), "%PDF-1.4 receipt 2024-03");
  EXPECT_EQ(ok("open_pdf", {{"id", again}}), (archive / "quittance_Zoé_2024-03 (2).pdf").string());
  EXPECT_TRUE(fs::exists(archive / "quittance_Zoé_2024-03 (2).pdf"));

  // No file, no path or no usable month: archived in place.
  const auto gone = add_receipt(tenant, "2024-04", 3, receipts() / "gone.pdf");
  fs::remove(receipts() / "gone.pdf");
  const auto no_path = add_receipt(tenant, "2024-05", 3, std::nullopt);
  const auto odd_month = add_receipt(tenant, "mars", 3, receipts() / "odd.pdf");
  for (const auto id : {gone, no_path, odd_month}) ok("archive_quittance", {{"id", id}});
  // Five counts the two receipts moved above and the three archived here without a move.
  EXPECT_EQ(count("quittance WHERE etat_id = 4 AND date_archivage IS NOT NULL"), 5);
  // open_pdf returns the recorded path even when the file is gone, and null when no path was
  // recorded.
  EXPECT_EQ(ok("open_pdf", {{"id", gone}}), (receipts() / "gone.pdf").string());
  EXPECT_TRUE(ok("open_pdf", {{"id", no_path}}).is_null());
  EXPECT_TRUE(fs::exists(receipts() / "odd.pdf"));

  // A file that is there but cannot be moved is an error and the receipt stays sent.
  const auto blocked = add_receipt(tenant, "2025-01", 3, receipts() / "blocked.pdf");
  fs::create_directories(documents / "archives");
  // A regular file named "2025" stands where the year folder is needed, so archives/2025/01 cannot
  // be created.
  std::ofstream(documents / "archives" / "2025") << "not a folder";
  const std::string before = snapshot();
  const std::string message = err("archive_quittance", {{"id", blocked}});
  EXPECT_TRUE(message.starts_with("Impossible d'archiver la quittance : ")) << message;
  // The move must succeed before the row changes; otherwise the receipt would read as archived
  // while its file is still in the receipts folder.
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(fs::exists(receipts() / "blocked.pdf"));
}

TEST_F(QuittanceTest, ArchivingAcrossFileSystemsCopiesThenRemoves) {
  struct stat shm {
  }, docs{};
  // Different device numbers mean that a plain rename fails between the two places, which forces
  // the copy. On a single file system the test would only repeat the ordinary move, so it is
  // skipped.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(documents.c_str(), &docs) != 0 || shm.st_dev == docs.st_dev) {
    GTEST_SKIP() << "no second file system to archive across";
  }
  // Filed under an earlier documents folder on the other file system.
  const fs::path earlier = fs::path("/dev/shm") / ("fenwara-archive-" + std::to_string(::getpid()));
  ok("save_document_storage_path", {{"path", earlier.string()}});
  // Clearing the setting returns to the default documents folder, so the source lies in the
  // earlier folder while the archive is created under the current one.
  ok("save_document_storage_path", {{"path", nullptr}});
  const fs::path source = earlier / "quittances" / "quittance_Zoé_2024-03.pdf";
  const auto id = add_receipt(add_tenant("Zoé"), "2024-03", 3, source);
  ok("archive_quittance", {{"id", id}});
  const fs::path target = documents / "archives" / "2024" / "03" / source.filename();
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(read_file(target), "%PDF-1.4 receipt 2024-03");
  EXPECT_EQ(ok("open_pdf", {{"id", id}}), target.string());
  // This folder lies outside the fixture's documents, so the test removes it itself. The process
  // id in its name keeps parallel runs apart.
  fs::remove_all(earlier);
}

TEST_F(QuittanceTest, OpeningTheFolderStartsTheDefaultHandlerOnIt) {
  // A stand-in for xdg-open that writes down what it was asked to open.
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  const fs::path opened = dir / "opened.txt";
  {
    std::ofstream script(bin / "xdg-open");
    // The script writes to a temporary name and then renames it, so the waiting loop below never
    // sees a file that exists but is still incomplete.
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".tmp' && mv '" << opened.string() << ".tmp' '"
           << opened.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // Copied into a string because setenv may invalidate the pointer returned by getenv.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  const auto result = call("open_quittances_folder");
  ::setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, "null");
  EXPECT_TRUE(fs::is_directory(receipts()));
  // The command may return before the handler has run, so the test waits for its output, up to 100
  // × 20 ms, or two seconds.
  for (int i = 0; i < 100 && !fs::exists(opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(read_file(opened), receipts().string());
}

}  // namespace
}  // namespace fw::test
