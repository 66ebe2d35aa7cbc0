// IRL indexes and rent revision: the revision table to the cent, the lease's
// reference read leniently but never guessed, refusals and failures that leave
// everything as it was, and the leases of the active owner only.

#include "commands/irl.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

// Builds leases with a known rent and reference, and reads back what a revision may change: the
// rent, which is held on the tenant, the reference index, held on the lease, and the tenant's
// stored months. Most tests compare a snapshot from before a command with one from after it.
class IrlTest : public AppFixture {
 protected:
  // The base class must be set up first, since asking for the active owner already runs a command.
  // `lease` depends on the id stored here.
  void SetUp() override {
    AppFixture::SetUp();
    owner = ok("get_active_owner_id").get<std::int64_t>();
  }

  // A tenant paying `loyer` (and `charges`) with a lease whose reference is
  // `reference`; answers the lease's id.
  std::int64_t lease(double loyer, std::optional<std::string> reference, std::int64_t lease_owner = 0,
                     bool deleted = false, double charges = 0) {
    // Zero means the active owner, which lets most tests leave the argument out.
    const auto who = lease_owner ? lease_owner : owner;
    // The placeholders are numbered, so `charges` is bound last although its column comes third.
    // The CASE has no ELSE and therefore leaves `deleted_at` NULL for a live tenant.
    const auto tenant = insert(
        "INSERT INTO locataire (nom, loyer, charges, owner_id, deleted_at) "
        "VALUES ('Durand', ?1, ?4, ?2, CASE WHEN ?3 THEN CURRENT_TIMESTAMP END)",
        loyer, who, deleted, charges);
    return insert("INSERT INTO bail (locataire_id, owner_id, indice_irl_reference) VALUES (?1, ?2, ?3)", tenant, who,
                  reference);
  }
  // Goes through the lease to its tenant, because that is where the current rent is stored.
  double rent_of(std::int64_t bail) {
    return scalar<double>("SELECT l.loyer FROM bail b JOIN locataire l ON l.id = b.locataire_id WHERE b.id = " +
                          std::to_string(bail));
  }
  std::optional<std::string> reference_of(std::int64_t bail) {
    return scalar<std::optional<std::string>>("SELECT indice_irl_reference FROM bail WHERE id = " +
                                              std::to_string(bail));
  }
  // For tests in which the date plays no part; those that depend on it write the arguments out
  // themselves.
  Json revision(std::int64_t bail, double new_irl) {
    return {{"bailId", bail}, {"newIrl", new_irl}, {"effectiveDate", "2025-01-01"}};
  }
  std::int64_t tenant_of(std::int64_t bail) {
    return scalar<std::int64_t>("SELECT locataire_id FROM bail WHERE id = " + std::to_string(bail));
  }
  // Enters the month with the whole amount from the tenant and no CAF share, so what remains due
  // is the month's total less `amount`.
  void pay(std::int64_t tenant, const std::string& mois, double amount) {
    ok("upsert_loyer", {{"form",
                         {{"locataire_id", tenant},
                          {"mois", mois},
                          {"montant_locataire", amount},
                          {"montant_caf", 0},
                          {"paiement_date", mois + "-05"},
                          {"paiement_moyen", "virement"}}}});
  }
  // "month loyer_du total_du reste_a_charge" of the tenant's stored month.
  std::string month(std::int64_t tenant, const std::string& mois) {
    const Json rows = ok("list_loyers", {{"locataireId", tenant}, {"mois", mois}});
    // A month that is not stored gives a word that matches no set of figures, so a comparison
    // fails readably instead of indexing an empty list.
    if (rows.empty()) return "none";
    return mois + " " + rows[0]["loyer_du"].dump() + " " + rows[0]["total_du"].dump() + " " +
           rows[0]["reste_a_charge"].dump();
  }

  std::int64_t owner = 0;
};

TEST_F(IrlTest, RevisionTableToTheCent) {
  struct Case {
    double loyer;
    std::optional<std::string> reference;
    double new_irl;
    double want_rent;
    double want_reference;
    std::string want_text;
  };
  // The new rent is rent * new index / reference, rounded to the cent: 650 * 143.46 / 140.59 =
  // 663.269, so 663.27. Without a reference, or with a blank one, the new index serves as its own
  // reference; the ratio is 1 and rounding alone turns 1000.125 into 1000.13. A decimal comma and
  // surrounding white space are accepted in the reference.
  for (const auto& c : std::initializer_list<Case>{
           {650, "140.59", 143.46, 663.27, 140.59, "143.46"},
           {930, "142.06", 145.2, 950.56, 142.06, "145.2"},
           {1000.125, std::nullopt, 128, 1000.13, 128, "128"},
           {1000.125, "", 128, 1000.13, 128, "128"},
           {1000.125, "  ", 128, 1000.13, 128, "128"},
           {650, "140,59", 143.46, 663.27, 140.59, "143.46"},
           {650, " 140.59", 143.46, 663.27, 140.59, "143.46"},
           {650, "140.59\n", 143.46, 663.27, 140.59, "143.46"},
           {650, "143.46", 143.46, 650, 143.46, "143.46"},
           {700, "140", 145, 725, 140, "145"},
       }) {
    SCOPED_TRACE(c.reference.value_or("NULL") + " -> " + std::to_string(c.new_irl));
    const auto bail = lease(c.loyer, c.reference);
    // The preview runs before the revision is applied, while the lease still has its old
    // reference. The rent it announces must be the one that is stored afterwards.
    const auto preview = ok("preview_rent_revision", {{"bailId", bail}, {"newIrl", c.new_irl}});
    EXPECT_EQ(preview["bail_id"], bail);
    EXPECT_EQ(preview["locataire_nom"], "Durand");
    EXPECT_DOUBLE_EQ(preview["old_rent"].get<double>(), c.loyer);
    EXPECT_DOUBLE_EQ(preview["reference_irl"].get<double>(), c.want_reference);
    EXPECT_DOUBLE_EQ(preview["new_irl"].get<double>(), c.new_irl);
    EXPECT_EQ(preview["new_rent"].get<double>(), c.want_rent);

    ok("apply_rent_revision", revision(bail, c.new_irl));
    EXPECT_EQ(rent_of(bail), c.want_rent);
    // The new index becomes the reference for the next revision. It is written in its shortest
    // form, "128" and not "128.0", so the text can be compared directly.
    EXPECT_EQ(reference_of(bail), c.want_text);
    // `std::to_string` prints six decimals. The figures in the table have three at most, so
    // nothing is lost and SQLite can compare the numbers for equality.
    EXPECT_EQ(count("rent_revision_event WHERE bail_id = " + std::to_string(bail) +
                    " AND old_rent = " + std::to_string(c.loyer) + " AND new_rent = " + std::to_string(c.want_rent) +
                    " AND irl_old = " + std::to_string(c.want_reference) + " AND effective_date = '2025-01-01'"),
              1);
  }
  // One entry for each of the ten cases, written by applying and not by the preview.
  EXPECT_EQ(count("audit_log WHERE action = 'REVISE' AND entity_type = 'rent' AND details = 'IRL'"), 10);
}

TEST_F(IrlTest, WholeIndexAndRepeatedApply) {
  const auto bail = lease(650, "140.59");
  // The page sends a whole number as a JSON integer.
  ok("apply_rent_revision", {{"bailId", bail}, {"newIrl", 145}, {"effectiveDate", "2025-01-01"}});
  EXPECT_EQ(reference_of(bail), "145");
  // 650 * 145 / 140.59 = 670.389, rounded to 670.39.
  EXPECT_EQ(rent_of(bail), 670.39);
  EXPECT_EQ(scalar<std::string>("SELECT effective_date FROM rent_revision_event"), "2025-01-01");
  // Pressed again: the rent stays, a second event is written.
  ok("apply_rent_revision", {{"bailId", bail}, {"newIrl", 145}, {"effectiveDate", "2025-02-01"}});
  // The first revision has made 145 the reference, so the second multiplies by 145 / 145 and
  // leaves the rent alone.
  EXPECT_EQ(rent_of(bail), 670.39);
  EXPECT_EQ(count("rent_revision_event"), 2);
}

TEST_F(IrlTest, RefusalsLeaveEverythingAsItWas) {
  struct Case {
    std::optional<std::string> reference;
    double new_irl;
    std::string want;
  };
  // JSON has no notation for NaN or infinity, so these cases cannot be sent as a command. This is
  // why the test calls the two functions directly, with the fixture's state.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The reference has to be a positive number from end to end: "140.59 €" is refused although it
  // starts with a valid one, and "nan" although number parsers often accept it. A missing
  // reference is no excuse for a bad new index, which is still refused.
  for (const auto& c : std::initializer_list<Case>{
           {"abc", 143.46, "Indice de référence du bail invalide : abc."},
           {"0", 143.46, "Indice de référence du bail invalide : 0."},
           {"-3", 143.46, "Indice de référence du bail invalide : -3."},
           {"140.59 €", 143.46, "Indice de référence du bail invalide : 140.59 €."},
           {"nan", 143.46, "Indice de référence du bail invalide : nan."},
           {"140.59", 0, "Nouvel IRL invalide : 0."},
           {"140.59", -1, "Nouvel IRL invalide : -1."},
           {std::nullopt, 0, "Nouvel IRL invalide : 0."},
           {"140.59", nan, "Nouvel IRL invalide : nan."},
           {"140.59", std::numeric_limits<double>::infinity(), "Nouvel IRL invalide : inf."},
       }) {
    SCOPED_TRACE(c.want);
    const auto bail = lease(650, c.reference);
    // Taken after the lease is inserted, so that each case is compared with its own starting
    // point.
    const auto before = snapshot();
    const auto preview = preview_rent_revision(*state, bail, c.new_irl);
    // The error may be read just when there is no value, so the test stops here if the preview
    // unexpectedly succeeds.
    ASSERT_FALSE(preview.has_value());
    EXPECT_EQ(preview.error(), c.want);
    const auto applied = apply_rent_revision(*state, bail, c.new_irl, "2025-01-01");
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error(), c.want);
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(IrlTest, FailureAfterTheRentUpdateRollsEverythingBack) {
  const auto bail = lease(650, "140.59");
  // RAISE(ABORT) makes the insert fail with this text, and the command must pass it on unchanged.
  sql("CREATE TRIGGER refuse_event BEFORE INSERT ON rent_revision_event BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  const auto before = snapshot();
  EXPECT_EQ(err("apply_rent_revision", revision(bail, 143.46)), "disk full");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(rent_of(bail), 650);

  // The same after the event: the reference write fails.
  sql("DROP TRIGGER refuse_event");
  // Fires on a write to this one column, so the steps before it go through and have to be rolled
  // back as well.
  sql("CREATE TRIGGER refuse_reference BEFORE UPDATE OF indice_irl_reference ON bail "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  const auto again = snapshot();
  EXPECT_EQ(err("apply_rent_revision", revision(bail, 143.46)), "disk full");
  EXPECT_EQ(snapshot(), again);
}

TEST_F(IrlTest, OnlyTheActiveOwnersLiveLeases) {
  const auto other_owner = add_owner("SCI Voisine");
  // One lease of another owner and one whose tenant is in the trash. The deletion mark is on the
  // tenant, not on the lease, so the lookup has to consider both rows.
  const auto foreign = lease(650, "140.59", other_owner);
  const auto trashed = lease(650, "140.59", owner, /*deleted=*/true);
  const auto before = snapshot();
  // 999 is the id of no lease. The three cases get the same text, so the answer does not reveal
  // that a foreign lease exists.
  for (const auto bail : {foreign, trashed, std::int64_t{999}}) {
    SCOPED_TRACE(bail);
    EXPECT_EQ(err("preview_rent_revision", {{"bailId", bail}, {"newIrl", 143.46}}),
              "Bail introuvable pour le bailleur actif.");
    EXPECT_EQ(err("apply_rent_revision", revision(bail, 143.46)), "Bail introuvable pour le bailleur actif.");
  }
  EXPECT_EQ(snapshot(), before);
}

// A revision effective on 1 March: January and February keep the rent they
// are owed under, March and later owe the revised one, all in the one command;
// February's receipt, regenerated, still adds up.
TEST_F(IrlTest, StoredMonthsFromTheEffectiveMonthOnOweTheRevisedRent) {
  sql("INSERT INTO bailleur (nom, societe, owner_id) VALUES ('Anne Bailleur', 'SCI Tilleuls', ?1)", owner);
  const auto bail = lease(600, "140", 0, false, 50.5);
  const auto tenant = tenant_of(bail);
  // The four months are entered and fully paid, 600 + 50.5, while the old rent still holds.
  // Whatever remains due later therefore comes from the revision.
  for (const char* mois : {"2025-01", "2025-02", "2025-03", "2025-04"}) {
    ok("upsert_loyer", {{"form",
                         {{"locataire_id", tenant},
                          {"mois", mois},
                          {"montant_locataire", 650.5},
                          {"montant_caf", 0},
                          {"paiement_date", std::string(mois) + "-05"},
                          {"paiement_moyen", "virement"}}}});
  }
  const auto months = [&] {
    std::vector<std::string> out;
    const Json rows = ok("list_loyers", {{"locataireId", tenant}});
    for (const auto& row : rows) {
      out.push_back(row["mois"].get<std::string>() + " " + row["loyer_du"].dump() + " " + row["total_du"].dump() + " " +
                    row["encours_cumule"].dump());
    }
    return out;
  };
  // The revised rent is 600 * 142.87 / 140 = 612.3, and with charges 662.8 is owed. Each of the
  // two later months received 650.5 and is short by 12.3, so the balance is 12.3 in March and 24.6
  // in April. The list runs from the newest month to the oldest.
  const std::vector<std::string> revised = {"2025-04 612.3 662.8 24.6", "2025-03 612.3 662.8 12.3",
                                            "2025-02 600.0 650.5 0.0", "2025-01 600.0 650.5 0.0"};

  // Refused after the months are written: all of it goes back.
  sql("CREATE TRIGGER refuse_reference BEFORE UPDATE OF indice_irl_reference ON bail "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  const auto before = snapshot();
  EXPECT_EQ(err("apply_rent_revision", {{"bailId", bail}, {"newIrl", 142.87}, {"effectiveDate", "2025-03-01"}}),
            "disk full");
  EXPECT_EQ(snapshot(), before);
  sql("DROP TRIGGER refuse_reference");

  // The same call as the refused one, now without the trigger, so the earlier refusal has left
  // nothing that stands in its way.
  ok("apply_rent_revision", {{"bailId", bail}, {"newIrl", 142.87}, {"effectiveDate", "2025-03-01"}});
  EXPECT_EQ(rent_of(bail), 612.3);
  EXPECT_EQ(months(), revised);

  const auto pdf = ok("generate_quittance", {{"locataireId", tenant}, {"mois", "2025-02"}}).get<std::string>();
  // The command answers with the path of the PDF. The last "-" sends the extracted text to
  // standard output, where it can be searched.
  const std::string text = run_tool("pdftotext", {"-layout", pdf, "-"});
  for (const char* line : {"Loyer hors charges 600.00 EUR", "Charges 50.50 EUR", "Total du 650.50 EUR"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
}

// A revision effective 1 July 2024 (650 to 665.60), then May 2024 entered late
// with what it was owed received: May is owed the rent of its own period, its
// paper is a quittance and no arrears case opens; July, entered after, owes
// the revised rent.
TEST_F(IrlTest, AMonthEnteredLateBeforeTheEffectiveMonthKeepsItsRent) {
  sql("INSERT INTO bailleur (nom, societe, owner_id) VALUES ('Anne Bailleur', 'SCI Tilleuls', ?1)", owner);
  const auto bail = lease(650, "125", 0, false, 40);
  const auto tenant = tenant_of(bail);
  // This month is stored before the revision, the next two after it.
  pay(tenant, "2024-04", 690);
  ok("apply_rent_revision", {{"bailId", bail}, {"newIrl", 128}, {"effectiveDate", "2024-07-01"}});
  EXPECT_EQ(rent_of(bail), 665.6);
  // 650 + 40 is the full amount under the old rent. If May were owed the current 665.6 instead,
  // 15.6 would remain due.
  pay(tenant, "2024-05", 690);
  pay(tenant, "2024-07", 705.6);
  EXPECT_EQ(month(tenant, "2024-05"), "2024-05 650.0 690.0 0.0");
  EXPECT_EQ(month(tenant, "2024-07"), "2024-07 665.6 705.6 0.0");
  // The opening period has an empty first month and keeps the old rent; the second starts in the
  // month of the effective date. The revision changes the rent and carries the charges over.
  EXPECT_EQ(ok("list_rent_periods", {{"locataireId", tenant}}).dump(),
            R"([{"locataire_id":)" + std::to_string(tenant) + R"(,"from_month":"","loyer":650.0,"charges":40.0},)" +
                R"({"locataire_id":)" + std::to_string(tenant) +
                R"(,"from_month":"2024-07","loyer":665.6,"charges":40.0}])");

  const auto pdf = ok("generate_quittance", {{"locataireId", tenant}, {"mois", "2024-05"}}).get<std::string>();
  const std::string text = run_tool("pdftotext", {"-layout", pdf, "-"});
  EXPECT_NE(text.find("QUITTANCE DE LOYER"), std::string::npos) << text;
  EXPECT_EQ(text.find("REÇU"), std::string::npos) << text;
  // The answer is 0 and the table stays empty, since each of the three months has been paid in
  // full.
  EXPECT_EQ(ok("sync_arrears_from_loyers"), 0);
  EXPECT_EQ(count("arrears_case"), 0);
}

// An effective date that is not a real day written "YYYY-MM-DD" is refused,
// naming it, before anything changes: the tenant's rent, its periods and
// months, the lease's reference and the revision events stay as they were.
TEST_F(IrlTest, AnEffectiveDateThatIsNoDayIsRefusedAndNothingChanges) {
  const auto bail = lease(600, "140", 0, false, 50);
  pay(tenant_of(bail), "2025-03", 650);
  const auto before = snapshot();
  // Some of these have the right shape but are no real day, such as 31 February or 29 February
  // 2023. Others are real days in the wrong shape: no leading zero, a blank at either end, a time
  // after the date. "+025-04-01" has the right length and its dashes in the right places, so its
  // characters must be checked to be digits.
  for (const std::string date :
       {"2025-02-31", "abc", "2025-13-01", "2025-04", "", "2023-02-29", "2025-4-1", "2025-04-1", " 2025-04-01",
        "2025-04-01 ", "01/04/2025", "2025-04-01T00:00", "+025-04-01", "bientôt"}) {
    // The brackets make the empty text and the outer blanks visible in a failure message.
    SCOPED_TRACE("[" + date + "]");
    EXPECT_EQ(err("apply_rent_revision", {{"bailId", bail}, {"newIrl", 150}, {"effectiveDate", date}}),
              "Date d'effet invalide : " + date + " (format attendu AAAA-MM-JJ).");
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(rent_of(bail), 600);
  // A leap day is a day.
  ok("apply_rent_revision", {{"bailId", bail}, {"newIrl", 150}, {"effectiveDate", "2024-02-29"}});
  // 600 * 150 / 140 = 642.857, so the rent is 642.86. With charges of 50 the month owes 692.86,
  // and the 650 received leaves 42.86. March 2025 comes after the effective month, so its stored
  // figures follow.
  EXPECT_EQ(month(tenant_of(bail), "2025-03"), "2025-03 642.86 692.86 42.86");
}

TEST_F(IrlTest, IndexValues) {
  EXPECT_EQ(ok("list_irl_indexes"), Json::array());
  // A null source here and an absent one in the next call are both stored as "manual", as the list
  // shows further down.
  ok("upsert_irl_index", {{"year", 2023}, {"quarter", 4}, {"value", 142.06}, {"source", nullptr}});
  ok("upsert_irl_index", {{"year", 2024}, {"quarter", 3}, {"value", 144}});
  ok("upsert_irl_index", {{"year", 2024}, {"quarter", 4}, {"value", 144.64}, {"source", "insee"}});
  // Kept to show that the second value for the same quarter updates the row and does not replace
  // it under a new id.
  const auto first_id = scalar<std::int64_t>("SELECT id FROM irl_index WHERE year = 2024 AND quarter = 4");
  ok("upsert_irl_index", {{"year", 2024}, {"quarter", 4}, {"value", 145.17}, {"source", "manual"}});

  const auto list = ok("list_irl_indexes");
  // Four calls have made three rows, because two of them name the same year and quarter. The test
  // stops on any other size, since the lines below index the list.
  ASSERT_EQ(list.size(), 3u);
  // The latest quarter comes first. Both the value and the source are those of the second call.
  EXPECT_EQ(list[0], Json({{"id", first_id}, {"year", 2024}, {"quarter", 4}, {"value", 145.17}, {"source", "manual"}}));
  EXPECT_EQ(list[1]["quarter"], 3);
  EXPECT_TRUE(list[1]["value"].is_number_float());  // a whole value stored as an integer still reads as a real
  EXPECT_EQ(list[1]["source"], "manual");
  EXPECT_EQ(list[2]["year"], 2023);
  EXPECT_EQ(list[2]["source"], "manual");

  const auto before = snapshot();
  // Quarters 0 and 5 are the nearest values outside the range at either end. The index itself must
  // be above zero, so 0 is refused as well as a negative value.
  EXPECT_EQ(err("upsert_irl_index", {{"year", 2024}, {"quarter", 0}, {"value", 145}}),
            "Trimestre invalide : 0 (1 à 4).");
  EXPECT_EQ(err("upsert_irl_index", {{"year", 2024}, {"quarter", 5}, {"value", 145}}),
            "Trimestre invalide : 5 (1 à 4).");
  EXPECT_EQ(err("upsert_irl_index", {{"year", 2024}, {"quarter", 1}, {"value", 0}}), "Valeur d'indice invalide : 0.");
  EXPECT_EQ(err("upsert_irl_index", {{"year", 2024}, {"quarter", 1}, {"value", -2.5}}),
            "Valeur d'indice invalide : -2.5.");
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace fw::test
