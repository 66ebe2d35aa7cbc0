// Building charges: categories, invoices and their scoping, and a lease's
// regularisation (the key by surface or in equal parts, money to the cent, the
// reset of unsent receipts in the same transaction, refusals that write nothing).

#include "commands/charges.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace fw::test {
namespace {

// Each test starts with the active owner and one building without lots. Lots, tenants, leases and
// receipts are written as rows, so a test can put them in states such as a missing surface or a
// trashed lot; invoices go through add_charge_expense and its checks.
class ChargesTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    owner = ok("get_active_owner_id").get<std::int64_t>();
    building = add_building("Les Tilleuls", owner);
  }

  // The lot takes its building's owner, so a lot in a neighbour's building is a neighbour's lot.
  // The code is numbered from the count of all lots, trashed ones included. A surface of nullopt
  // is stored as NULL, which is not the same case as 0.
  std::int64_t lot(std::int64_t immeuble, std::optional<double> surface, bool deleted = false) {
    return insert(
        "INSERT INTO lot (immeuble_id, reference_code, surface, owner_id, deleted_at) "
        "VALUES (?1, 'L' || (SELECT COUNT(*) + 1 FROM lot), ?2, ?3, CASE WHEN ?4 THEN CURRENT_TIMESTAMP END)",
        immeuble, surface, owner_of(immeuble), deleted);
  }
  std::int64_t owner_of(std::int64_t immeuble) {
    return scalar<std::int64_t>("SELECT owner_id FROM immeuble WHERE id = " + std::to_string(immeuble));
  }
  // A tenant with a lease; answers the lease's id.
  std::int64_t lease(std::optional<std::int64_t> lot_id, std::int64_t tenant_owner, const std::string& nom = "Durand") {
    // The lot hangs on the tenant, not on the lease: a regularisation has to go from lease to
    // tenant to lot to building.
    const auto tenant =
        insert("INSERT INTO locataire (nom, lot_id, owner_id) VALUES (?1, ?2, ?3)", nom, lot_id, tenant_owner);
    return insert("INSERT INTO bail (locataire_id, owner_id) VALUES (?1, ?2)", tenant, tenant_owner);
  }
  // Receipts and the trash both concern the tenant, so tests that start from a lease need this
  // step.
  std::int64_t tenant_of(std::int64_t bail) {
    return scalar<std::int64_t>("SELECT locataire_id FROM bail WHERE id = " + std::to_string(bail));
  }
  // The ratio is the part of the amount that can be charged to tenants, from 0 to 1.
  void invoice(std::int64_t immeuble, const std::string& date, double amount, double ratio) {
    ok("add_charge_expense", {{"buildingId", immeuble},
                              {"categoryId", nullptr},
                              {"supplierName", "Eaux de Lyon"},
                              {"invoiceDate", date},
                              {"amount", amount},
                              {"recoverableRatio", ratio}});
  }
  // A real file is written so that a test can check it outlives the reset, and all three dates are
  // filled so that clearing them is visible. The file name depends on the month alone: two
  // receipts of the same month share one path.
  std::int64_t receipt(std::int64_t tenant, const std::string& mois, int etat) {
    const auto path = dir / ("quittance-" + mois + ".pdf");
    std::ofstream(path) << "%PDF-1.4";
    return insert(R"sql(
      INSERT INTO quittance (locataire_id, mois, pdf_path, etat_id, date_gen, date_envoi, date_archivage, owner_id)
      VALUES (?1, ?2, ?3, ?4, '2024-03-05T10:00:00', '2024-03-06', '2024-03-07', ?5))sql",
                  tenant, mois, path.string(), etat, owner);
  }
  // Only builds the arguments; the test decides whether the call should succeed or be refused.
  Json compute(std::int64_t bail, const std::string& start, const std::string& end, double provision) {
    return {{"bailId", bail}, {"periodStart", start}, {"periodEnd", end}, {"totalProvision", provision}};
  }

  std::int64_t owner = 0;
  std::int64_t building = 0;
};

// The live surfaces add up to 80, so the lease bears 30/80 of the recoverable charges: 1000 + 200
// × 0.5 = 1100, and 1100 × 0.375 = 412.50.
TEST_F(ChargesTest, ShareBySurfaceThenInEqualPartsToTheCent) {
  lot(building, 50);
  const auto own = lot(building, 30);
  // Adds nothing to the surface key, but counts as a full part once the key falls back to equal
  // shares.
  lot(building, 0);
  lot(building, 500, /*deleted=*/true);  // a lot in the trash weighs nothing
  const auto bail = lease(own, owner);
  invoice(building, "2024-01-15", 1000, 1);
  invoice(building, "2024-06-30", 200, 0.5);
  // This invoice and the next miss the period by a single day on each side, and the one for the
  // other building has a date inside it, so each filter is tested alone.
  invoice(building, "2023-12-31", 999, 1);  // before the period
  invoice(building, "2025-01-01", 999, 1);  // after it
  const auto other = add_building("Le Parc", owner);
  invoice(other, "2024-03-01", 999, 1);

  const Json row = ok("compute_charge_regularization", compute(bail, "2024-01-01", "2024-12-31", 500));
  // The balance is the expense less the provision: 412.50 - 500 = -87.50, negative when the tenant
  // has paid too much.
  EXPECT_EQ(row, Json::parse(R"({"id":1,"bail_id":)" + std::to_string(bail) +
                             R"(,"period_start":"2024-01-01","period_end":"2024-12-31","total_provision":500.0,)"
                             R"("total_expense":412.5,"balance":-87.5,"status":"draft"})"));
  EXPECT_EQ(ok("list_charge_regularizations"), Json::array({row}));
  EXPECT_EQ(scalar<double>("SELECT balance FROM charge_regularization"), -87.5);

  // With no surface left the three live lots share equally: 1100 / 3 = 366.67 to the cent, and
  // 366.67 - 500 = -133.33. The trashed lot still does not count.
  sql("UPDATE lot SET surface = NULL");
  const Json equal = ok("compute_charge_regularization", compute(bail, "2024-01-01", "2024-12-31", 500));
  EXPECT_EQ(equal["total_expense"], 366.67);
  EXPECT_EQ(equal["balance"], -133.33);
  // Every computation adds a row, newest first in the history.
  const Json history = ok("list_charge_regularizations");
  // Stops the test here if the size is wrong, since the next line reads the first element.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["id"], equal["id"]);
}

TEST_F(ChargesTest, BalanceIsExactInCentsWhereDoublesDrift) {
  // Checks that the figures do show the drift; with a pair that subtracts cleanly, the test would
  // prove nothing.
  ASSERT_NE(1100.30 - 1000.10, 100.20);  // what plain doubles give
  // The only lot of the building bears everything, so the share brings in no rounding of its own.
  const auto bail = lease(lot(building, 42.5), owner);
  invoice(building, "2024-05-10", 1100.30, 1);
  const Json row = ok("compute_charge_regularization", compute(bail, "2024-01-01", "2024-12-31", 1000.10));
  // Plain equality is deliberate here and below: a comparison with a tolerance would accept the
  // very drift the test is about.
  EXPECT_EQ(row["total_expense"].get<double>(), 1100.30);
  EXPECT_EQ(row["balance"].get<double>(), 100.20);
  EXPECT_EQ(scalar<double>("SELECT balance FROM charge_regularization"), 100.20);
}

TEST_F(ChargesTest, ShareRoundsOnceHalfAwayFromZero) {
  // Amount times ratio times share is worked out first and rounded at the end. In the second case,
  // rounding 100.005 to 100.01 before halving would give 50.005 and so 50.01 instead of 50.00.
  // Likewise 1000 × 19 / 61.5 = 308.943 gives 308.94.
  struct Case {
    std::vector<double> surfaces;  // the lease's lot first
    double amount, ratio, want;
  };
  const std::vector<Case> cases = {
      {{1, 1}, 0.01, 1, 0.01},          // 0.005 rounds away from zero
      {{1, 1}, 200.01, 0.5, 50.0},      // 100.005 halved is 50.0025: one rounding, not two
      {{19, 42.5}, 1000, 1, 308.94},    // 308.9430…
      {{33.33, 66.67}, 300, 1, 99.99},  // hundredths of a square metre weigh exactly
      {{1, 1}, -10.01, 1, -5.01},       // a credit note
  };
  int n = 0;
  for (const auto& c : cases) {
    // The increment happens inside the trace, so the building's name below carries the same number
    // as the failure message.
    SCOPED_TRACE(++n);
    // A building for each case keeps the lots and invoices of one case out of the key and the
    // total of the next.
    const auto immeuble = add_building("Immeuble " + std::to_string(n), owner);
    const auto own = lot(immeuble, c.surfaces[0]);
    for (std::size_t i = 1; i < c.surfaces.size(); ++i) lot(immeuble, c.surfaces[i]);
    invoice(immeuble, "2024-02-01", c.amount, c.ratio);
    const Json row = ok("compute_charge_regularization", compute(lease(own, owner), "2024-01-01", "2024-12-31", 0));
    EXPECT_EQ(row["total_expense"].get<double>(), c.want);
  }
}

// Each refusal is compared with a snapshot taken before the loop, so a row added or a receipt
// reset before the error would show.
TEST_F(ChargesTest, RefusalsWriteNothingAndLeaveReceiptsAsTheyWere) {
  const auto own = lot(building, 30);
  const auto bail = lease(own, owner);
  invoice(building, "2024-03-01", 100, 1);
  // A validated receipt inside the period, which a successful computation would reset. Without it
  // the snapshots could not tell whether a refusal came before or after the reset.
  receipt(tenant_of(bail), "2024-03", 2);

  const auto trashed = lease(own, owner, "Supprimé");
  // It is the tenant that goes to the trash. The lease row stays, yet it must be answered like a
  // lease that does not exist.
  sql("UPDATE locataire SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", tenant_of(trashed));
  const auto stranger_owner = add_owner("SCI Voisine");
  const auto stranger_building = add_building("Ailleurs", stranger_owner);
  const auto stranger = lease(lot(stranger_building, 20), stranger_owner, "Voisin");
  const auto homeless = lease(std::nullopt, owner, "Sans lot");
  const auto on_deleted_lot = lease(lot(building, 10, /*deleted=*/true), owner, "Lot supprimé");
  // The neighbouring lot of 10 gives the building a usable surface key in which the lease's own
  // lot weighs 0. That is refused, not turned into a charge of nothing.
  const auto zero_building = add_building("Zéro", owner);
  const auto on_zero_lot = lease(lot(zero_building, 0), owner, "Sans surface");
  lot(zero_building, 10);

  struct Case {
    Json args;
    std::string want;
  };
  // The first six cases vary the lease with a valid period, the others vary the period or the
  // amount with a valid lease. The dates cover an empty text, a month without a day, a day that
  // does not exist, a month without its leading zero, and a start after the end.
  const std::vector<Case> cases = {
      {compute(9999, "2024-01-01", "2024-12-31", 0),
       "Le bail sélectionné est introuvable ou rattaché à un locataire supprimé."},
      {compute(trashed, "2024-01-01", "2024-12-31", 0),
       "Le bail sélectionné est introuvable ou rattaché à un locataire supprimé."},
      {compute(stranger, "2024-01-01", "2024-12-31", 0), "Accès non autorisé à ce bail"},
      {compute(homeless, "2024-01-01", "2024-12-31", 0), "Le bail sélectionné doit être rattaché à un lot actif."},
      {compute(on_deleted_lot, "2024-01-01", "2024-12-31", 0), "Le lot du bail est introuvable ou supprimé."},
      {compute(on_zero_lot, "2024-01-01", "2024-12-31", 0),
       "Le lot du bail n'a pas de clé de répartition exploitable."},
      {compute(bail, "", "2024-12-31", 0), "La date de début est invalide (format attendu YYYY-MM-DD)."},
      {compute(bail, "2024-01-01", "2024-12", 0), "La date de fin est invalide (format attendu YYYY-MM-DD)."},
      {compute(bail, "2024-02-30", "2024-12-31", 0), "La date de début est invalide (format attendu YYYY-MM-DD)."},
      {compute(bail, "2024-1-05", "2024-12-31", 0), "La date de début est invalide (format attendu YYYY-MM-DD)."},
      {compute(bail, "2024-12-31", "2024-01-01", 0), "La date de début doit précéder la date de fin."},
      {compute(bail, "2024-01-01", "2024-12-31", 2e9), "Montant invalide : 2000000000."},
  };
  const auto before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(err("compute_charge_regularization", c.args), c.want);
    EXPECT_EQ(snapshot(), before);
  }
  // JSON carries no NaN: the handler is called as it is.
  const auto nan =
      compute_charge_regularization(*state, bail, "2024-01-01", "2024-12-31", std::numeric_limits<double>::quiet_NaN());
  // An error may only be read from a result without a value, so the test stops here if the call
  // succeeded.
  ASSERT_FALSE(nan.has_value());
  EXPECT_EQ(nan.error(), "Montant invalide : nan.");
  EXPECT_EQ(snapshot(), before);
}

// A receipt is reset when it belongs to the lease's tenant, its month falls in the period and its
// state is 1 or 2. Four more receipts each break exactly one of these conditions and must stay as
// they are.
TEST_F(ChargesTest, ResetPutsUnsentReceiptsOfThePeriodBackAndKeepsTheirFiles) {
  const auto bail = lease(lot(building, 30), owner);
  const auto tenant = tenant_of(bail);
  const auto neighbour = tenant_of(lease(lot(building, 20), owner, "Voisin"));
  const auto validated = receipt(tenant, "2024-03", 2);
  // The last month of the period: a period ending on 2024-12-31 still covers the receipt of
  // 2024-12, while that of 2025-01 is outside.
  const auto generated = receipt(tenant, "2024-12", 1);
  const auto sent = receipt(tenant, "2024-04", 3);
  const auto archived = receipt(tenant, "2024-05", 4);
  const auto outside = receipt(tenant, "2025-01", 2);
  const auto other_tenant = receipt(neighbour, "2024-03", 2);
  // Read before the computation, because the reset clears the column and the path could not be
  // found again.
  const auto file = scalar<std::string>("SELECT pdf_path FROM quittance WHERE id = " + std::to_string(validated));
  // COALESCE keeps cleared columns visible as 'null'; a single NULL would otherwise blank the
  // whole text.
  const auto row_of = [&](std::int64_t id) {
    return scalar<std::string>(
        "SELECT etat_id || '|' || COALESCE(pdf_path, 'null') || '|' || COALESCE(date_gen, 'null') || '|' || "
        "COALESCE(date_envoi, 'null') || '|' || COALESCE(date_archivage, 'null') FROM quittance WHERE id = " +
        std::to_string(id));
  };
  const auto untouched = [&] {
    std::vector<std::string> rows;
    for (auto id : {sent, archived, outside, other_tenant}) rows.push_back(row_of(id));
    return rows;
  };
  // The lambda reads the rows afresh each time; this copy holds their state before the
  // computation.
  const auto kept = untouched();

  ok("compute_charge_regularization", compute(bail, "2024-01-01", "2024-12-31", 0));
  // A validated receipt falls back to state 1 and loses its path and its three dates.
  EXPECT_EQ(row_of(validated), "1|null|null|null|null");
  // Already in state 1, it keeps that state but is cleared in the same way, since its document no
  // longer matches the computed charges.
  EXPECT_EQ(row_of(generated), "1|null|null|null|null");
  EXPECT_EQ(untouched(), kept);
  // The row has forgotten the file, but the file itself stays on disk.
  EXPECT_TRUE(std::filesystem::exists(file));

  // An end given as a month is refused before anything is reset.
  receipt(tenant, "2024-06", 2);
  const auto before = snapshot();
  // The message for this date is checked in the test of refusals; here only the receipts matter,
  // and one in June has just been added for a reset to touch.
  err("compute_charge_regularization", compute(bail, "2024-01-01", "2024-12", 0));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ChargesTest, AFailingResetLeavesNoRegularisation) {
  const auto bail = lease(lot(building, 30), owner);
  invoice(building, "2024-03-01", 100, 1);
  // The trigger below fires for each updated row, so a receipt of the period is needed for the
  // reset to fail at all.
  receipt(tenant_of(bail), "2024-03", 2);
  // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open. A
  // regularisation inserted in the same transaction disappears only if the code rolls the whole of
  // it back.
  sql("CREATE TRIGGER refuse_reset BEFORE UPDATE ON quittance BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
  const auto before = snapshot();
  // The database's own message reaches the caller unchanged.
  EXPECT_EQ(err("compute_charge_regularization", compute(bail, "2024-01-01", "2024-12-31", 0)), "disque plein");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(count("charge_regularization"), 0);
}

TEST_F(ChargesTest, AFailingSumOfTheChargesIsAnError) {
  const auto bail = lease(lot(building, 30), owner);
  // Amounts written by older versions beyond any real figure.
  sql("INSERT INTO charge_expense (building_id, invoice_date, amount, recoverable_ratio) "
      "VALUES (?1, '2024-03-01', 1e308, 1), (?1, '2024-03-02', 1e308, 1)",
      building);
  auto before = snapshot();
  // Each amount is a finite double, but 2e308 exceeds the largest one, so the sum becomes infinite
  // and is refused as an amount.
  EXPECT_EQ(err("compute_charge_regularization", compute(bail, "2024-01-01", "2024-12-31", 0)),
            "Montant invalide : inf.");
  EXPECT_EQ(snapshot(), before);

  // A sum that fails to run: the invoices seen through a view whose amount overflows.
  sql("DELETE FROM charge_expense");
  // SQLite looks up an unqualified name among temporary objects first, so the view hides the real
  // table. abs() of the smallest 64-bit integer has no positive counterpart and raises an error.
  // That integer is written as a subtraction because its digits alone would be read as a
  // floating-point number.
  sql("CREATE TEMP VIEW charge_expense AS SELECT " + std::to_string(building) +
      " AS building_id, '2024-03-01' AS invoice_date, abs(-9223372036854775807 - 1) AS amount, "
      "1 AS recoverable_ratio");
  // Taken again, because the invoices were deleted since the first snapshot.
  before = snapshot();
  EXPECT_EQ(err("compute_charge_regularization", compute(bail, "2024-01-01", "2024-12-31", 0)), "integer overflow");
  EXPECT_EQ(snapshot(), before);
}

// A key of the wrong type must be reported as such. Passing it off as a missing lease would hide
// damaged data behind an ordinary message.
TEST_F(ChargesTest, AnUnreadableLeaseOrLotIsAnErrorAndOnlyAMissingOneIsNotFound) {
  // Rows older versions left with a key that is no integer.
  sql("PRAGMA foreign_keys = OFF");
  const auto text_lot = lease(std::nullopt, owner, "Lot en texte");
  // An INTEGER column in SQLite keeps a text that does not look like a number. With foreign keys
  // enforced the update would fail, which is why they are switched off for the setup.
  sql("UPDATE locataire SET lot_id = 'B12' WHERE id = ?1", tenant_of(text_lot));
  const auto own = lot(building, 30);
  const auto text_building = lease(own, owner, "Immeuble en texte");
  sql("UPDATE lot SET immeuble_id = 'Tilleuls' WHERE id = ?1", own);
  const auto ownerless = lease(lot(building, 20), owner, "Sans bailleur");
  // A missing owner, unlike a text key, counts as not found: the tenant cannot be matched to any
  // owner.
  sql("UPDATE locataire SET owner_id = NULL WHERE id = ?1", tenant_of(ownerless));
  sql("PRAGMA foreign_keys = ON");

  struct Case {
    std::int64_t bail;
    std::string want;
  };
  // The two type errors name different columns at different positions: the lot is read along with
  // the lease, the building along with the lot.
  const std::vector<Case> cases = {
      {text_lot, "Invalid column type Text at index: 1, name: lot_id (expected Integer)"},
      {text_building, "Invalid column type Text at index: 0, name: immeuble_id (expected Integer)"},
      {ownerless, "Le bail sélectionné est introuvable ou rattaché à un locataire supprimé."},
  };
  const auto before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(err("compute_charge_regularization", compute(c.bail, "2024-01-01", "2024-12-31", 0)), c.want);
  }
  EXPECT_EQ(snapshot(), before);
}

// Refused invoices leave the database as it was; accepted ones include three edge cases, a ratio
// of 0, a building in the trash and no building at all.
TEST_F(ChargesTest, InvoiceIsCheckedThenStoredToTheCent) {
  const auto stranger = add_building("Ailleurs", add_owner("SCI Voisine"));
  const auto trashed = add_building("Ancien", owner);
  sql("UPDATE immeuble SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", trashed);
  // The building is passed as Json so that the same helper can send an id or null.
  const auto args = [&](Json building_id, std::string date, double amount, double ratio) {
    return Json{{"buildingId", std::move(building_id)}, {"categoryId", nullptr}, {"supplierName", "Veolia"},
                {"invoiceDate", std::move(date)},       {"amount", amount},      {"recoverableRatio", ratio}};
  };
  struct Case {
    Json args;
    std::string want;
  };
  // Someone else's building and an unknown one get different messages. Dates must be real days in
  // year-month-day form: a French date, 30 February and an empty text are refused, the text being
  // quoted back as it came.
  const std::vector<Case> cases = {
      {args(stranger, "2024-03-05", 10, 1), "Accès non autorisé à cet immeuble"},
      {args(9999, "2024-03-05", 10, 1), "Immeuble introuvable"},
      {args(building, "2024-03-05", 10, 1.5), "Le ratio récupérable doit être compris entre 0 et 1."},
      {args(building, "2024-03-05", 10, -0.2), "Le ratio récupérable doit être compris entre 0 et 1."},
      {args(building, "05/03/2024", 10, 1), "Date de facture invalide : 05/03/2024 (format attendu AAAA-MM-JJ)."},
      {args(building, "2024-02-30", 10, 1), "Date de facture invalide : 2024-02-30 (format attendu AAAA-MM-JJ)."},
      {args(building, "", 10, 1), "Date de facture invalide :  (format attendu AAAA-MM-JJ)."},
      {args(building, "2024-03-05", 2e9, 1), "Montant invalide : 2000000000."},
  };
  const auto before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(err("add_charge_expense", c.args), c.want);
    EXPECT_EQ(snapshot(), before);
  }
  const auto nan = std::numeric_limits<double>::quiet_NaN();
  // The handler is called directly, as JSON has no NaN. NaN compares false with everything, so a
  // range check written as "below 0 or above 1" would let it through.
  for (const auto& [amount, ratio, want] :
       {std::tuple{nan, 1.0, "Montant invalide : nan."},
        std::tuple{10.0, nan, "Le ratio récupérable doit être compris entre 0 et 1."}}) {
    const auto refused = add_charge_expense(*state, building, std::nullopt, "Veolia", "2024-03-05", amount, ratio);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), want);
  }
  Json unknown_category = args(building, "2024-03-05", 10, 1);
  unknown_category["categoryId"] = 42;
  // Only the presence of an error counts here, not its wording.
  EXPECT_NE(err("add_charge_expense", unknown_category), "");
  EXPECT_EQ(snapshot(), before);

  const auto id = ok("add_charge_expense", args(building, "2024-03-05", 12.3456, 0)).get<std::int64_t>();
  // 12.3456 is rounded before it is stored, so later sums start from whole cents.
  EXPECT_EQ(scalar<double>("SELECT amount FROM charge_expense WHERE id = " + std::to_string(id)), 12.35);
  // A building in the trash still accepts invoices, unlike an unknown one.
  ok("add_charge_expense", args(trashed, "2024-03-06", 1, 1));
  ok("add_charge_expense", args(nullptr, "2024-03-07", 1, 1));
  EXPECT_EQ(count("charge_expense"), 3);
}

// Invoices are visible through their building's owner, whether or not the building is in the
// trash; those without a building are visible to every owner.
TEST_F(ChargesTest, InvoiceListFollowsTheActiveOwnersBuildings) {
  const auto first = owner;
  const auto eau = insert("INSERT INTO charge_category (code, label) VALUES ('eau', 'Eau')");
  const auto gone = insert("INSERT INTO charge_category (code, label) VALUES ('ascenseur', 'Ascenseur')");
  const auto trashed = add_building("Ancien", first);
  sql("UPDATE immeuble SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", trashed);
  // An empty name must come out as a null label, not as an empty text.
  const auto unnamed = add_building("", first);
  // Rows are written directly with a fixed creation time, so that a complete row can be compared
  // below.
  const auto add = [&](std::optional<std::int64_t> immeuble, std::optional<std::int64_t> category,
                       const std::string& supplier, const std::string& date) {
    return insert(
        "INSERT INTO charge_expense (building_id, category_id, supplier_name, invoice_date, amount, recoverable_ratio, "
        "created_at) VALUES (?1, ?2, ?3, ?4, 10.5, 0.7, '2024-01-01 10:00:00')",
        immeuble, category, supplier, date);
  };
  add(building, eau, "Tilleuls", "2024-03-01");
  add(std::nullopt, std::nullopt, "Sans immeuble", "2024-02-01");
  add(trashed, gone, "Corbeille", "2024-04-01");
  add(unnamed, eau, "Sans nom", "2024-01-01");
  const auto same_day_first = add(building, eau, "Même jour 1", "2024-05-01");
  const auto same_day_second = add(building, eau, "Même jour 2", "2024-05-01");
  // The invoice that used this category stays in the list and loses only its category.
  sql("DELETE FROM charge_category WHERE id = ?1", gone);

  const Json mine = ok("list_charge_expenses");
  std::vector<std::string> suppliers;
  for (const auto& e : mine) suppliers.push_back(e["supplier_name"]);
  // Latest invoice date first. The two invoices of 1 May are told apart by id, the higher one
  // first.
  EXPECT_EQ(suppliers, (std::vector<std::string>{"Même jour 2", "Même jour 1", "Corbeille", "Tilleuls", "Sans immeuble",
                                                 "Sans nom"}));
  EXPECT_EQ(mine[0]["id"], same_day_second);
  EXPECT_EQ(mine[1]["id"], same_day_first);
  // This is the first invoice inserted, hence id 1, and it stands fourth by date.
  EXPECT_EQ(mine[3], Json::parse(R"({"id":1,"building_id":)" + std::to_string(building) +
                                 R"(,"building_label":"Les Tilleuls","category_id":)" + std::to_string(eau) +
                                 R"(,"category_code":"eau","supplier_name":"Tilleuls","invoice_date":"2024-03-01",)"
                                 R"("amount":10.5,"recoverable_ratio":0.7,"created_at":"2024-01-01 10:00:00"})"));
  EXPECT_EQ(mine[2]["building_label"], "Ancien");
  EXPECT_TRUE(mine[2]["category_id"].is_null());
  EXPECT_TRUE(mine[2]["category_code"].is_null());
  EXPECT_TRUE(mine[4]["building_id"].is_null());
  EXPECT_TRUE(mine[4]["building_label"].is_null());
  EXPECT_TRUE(mine[5]["building_label"].is_null());

  switch_to_other_owner();
  const Json theirs = ok("list_charge_expenses");
  // Of the six invoices only the one without a building remains, as the others belong to the first
  // owner's buildings.
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0]["supplier_name"], "Sans immeuble");
}

// The code identifies a category: saving it again changes the label and the default but keeps the
// id, to which invoices refer, and the creation time.
TEST_F(ChargesTest, CategoriesAreSharedAndKeepTheirIdWhenSavedAgain) {
  ok("upsert_charge_category", {{"code", "eau"}, {"label", "Eau"}, {"recoverableDefault", true}});
  const auto id = scalar<std::int64_t>("SELECT id FROM charge_category WHERE code = 'eau'");
  const auto created = scalar<std::string>("SELECT created_at FROM charge_category WHERE code = 'eau'");
  ok("upsert_charge_category", {{"code", "eau"}, {"label", "Eau froide"}, {"recoverableDefault", false}});
  ok("upsert_charge_category", {{"code", "Taxe"}, {"label", " Taxe "}, {"recoverableDefault", true}});
  // Written directly with a value the command cannot produce from a boolean. The list reads 1 as
  // true, and 2 as false just like 0.
  sql("INSERT INTO charge_category (code, label, recoverable_default) VALUES ('ascenseur', 'Ascenseur', 2)");
  switch_to_other_owner();
  // The order follows the character codes, where capitals precede small letters: "Taxe" comes
  // before "ascenseur" and "eau". The spaces in " Taxe " are kept, and the other owner sees the
  // same categories.
  EXPECT_EQ(ok("list_charge_categories"),
            Json::parse(R"([{"id":2,"code":"Taxe","label":" Taxe ","recoverable_default":true},)"
                        R"({"id":3,"code":"ascenseur","label":"Ascenseur","recoverable_default":false},)"
                        R"({"id":)" +
                        std::to_string(id) + R"(,"code":"eau","label":"Eau froide","recoverable_default":false}])"));
  EXPECT_EQ(scalar<std::string>("SELECT created_at FROM charge_category WHERE code = 'eau'"), created);
  // Four saves for three rows, since the second "eau" replaced the first.
  EXPECT_EQ(count("charge_category"), 3);
}

TEST_F(ChargesTest, HistoryBelongsToTheActiveOwnerAndKeepsTenantsInTheTrash) {
  const auto bail = lease(lot(building, 30), owner);
  ok("compute_charge_regularization", compute(bail, "2024-01-01", "2024-06-30", 100));
  ok("compute_charge_regularization", compute(bail, "2024-07-01", "2024-12-31", 100));
  // The computation refuses a trashed tenant, but what was computed before must stay readable.
  sql("UPDATE locataire SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", tenant_of(bail));
  const Json mine = ok("list_charge_regularizations");
  ASSERT_EQ(mine.size(), 2u);
  // The latest computation comes first; here it is also the later period.
  EXPECT_EQ(mine[0]["period_start"], "2024-07-01");
  EXPECT_EQ(mine[1]["period_start"], "2024-01-01");
  switch_to_other_owner();
  EXPECT_EQ(ok("list_charge_regularizations"), Json::array());
}

}  // namespace
}  // namespace fw::test
