// Lots: the status rule (typed, listed and repaired at opening), the unique
// reference within a building, owner scoping, the soft delete and occupancy.

#include "commands/lot.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ostream>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "db/lot_status.hpp"
#include "support/test_support.hpp"

namespace fw {
// GoogleTest finds this function through the namespace of its argument, so it has to stay in `fw`
// beside LotStatus and outside the test namespace. With it, a failed comparison prints the status
// code instead of a bare number.
void PrintTo(LotStatus status, std::ostream* out) { *out << lot_status_code(status); }
}  // namespace fw

namespace fw::test {
namespace {

Json lot_form(std::int64_t immeuble_id, const std::string& ref, const std::string& statut = "vacant") {
  return {{"immeuble_id", immeuble_id},
          {"reference_code", ref},
          {"type_lot", "T2"},
          {"surface", 42},
          {"pieces", 2},
          {"dpe", "C"},
          {"loyer_cible", 650.5},
          {"charges", 40},
          {"statut", statut},
          {"commentaire", ""}};
}

// The helpers create buildings and lots through the commands, so these rows pass the same checks
// as real input. Tests turn to SQL for what the commands refuse or do not offer: old statuses,
// failing triggers, tenants, leases and months. As with tenants, a refusal is framed by two equal
// snapshots.
class LotTest : public AppFixture {
 protected:
  // The building goes to whichever owner is active at the time of the call, which is how the
  // scoping test below makes another owner's rows with the same helper.
  std::int64_t building(const std::string& nom) {
    return ok("create_immeuble", {{"form", building_form(nom)}}).get<std::int64_t>();
  }
  // Goes through ok(), so it suits only forms that must be accepted, and returns the new lot's id.
  std::int64_t create(Json form) { return ok("create_lot", {{"form", std::move(form)}}).get<std::int64_t>(); }
};

// Each text is tried twice, on the parser alone and through create_lot, so that the command cannot
// drift away from the parser's rule.
TEST_F(LotTest, StatusTextsReadAsTheirCodeOrAreRefused) {
  struct Case {
    std::string input;
    std::optional<LotStatus> want;
  };
  // Outer spaces, including the no-break and em spaces, and case are ignored, and blank text means
  // vacant. "occupé" is accepted with its accent in either Unicode form, but "loué" is not. The
  // length 8 in the NUL case keeps the bytes after "vacant", which a plain literal would drop.
  const std::vector<Case> cases = {
      {"vacant", LotStatus::Vacant},
      {"", LotStatus::Vacant},
      {" \t ", LotStatus::Vacant},
      {"VACANT", LotStatus::Vacant},
      {"loue", LotStatus::Loue},
      {"LOUE", LotStatus::Loue},
      {" loue ", LotStatus::Loue},
      {"occupe", LotStatus::Loue},
      {"Occupé", LotStatus::Loue},
      {" OCCUPÉ ", LotStatus::Loue},
      {"\u00A0occupé\u2003", LotStatus::Loue},
      {"OCCUPE\u0301", LotStatus::Loue},  // decomposed accent
      {"Travaux", LotStatus::Travaux},
      {"TRAVAUX\n", LotStatus::Travaux},
      {"loué", std::nullopt},
      {"LOUÉ", std::nullopt},
      {"libre", std::nullopt},
      {"occupée", std::nullopt},
      {"vac ant", std::nullopt},
      {"vacant.", std::nullopt},
      {std::string("vacant\0x", 8), std::nullopt},
      {"\xff", std::nullopt},
  };
  const auto immeuble = building("Les Tilleuls");
  // Numbers the references, so that no case can fail on a reference already in use.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parse_lot_status(c.input), c.want);
    // These two inputs are checked on the parser only.
    if (c.input.find('\0') != std::string::npos || c.input == "\xff") continue;  // not sendable as JSON text
    const auto ref = "L" + std::to_string(++n);
    if (c.want) {
      const auto id = create(lot_form(immeuble, ref, c.input));
      // The table must hold the code, not the text that was sent: " OCCUPÉ " is stored as "loue".
      EXPECT_EQ(scalar<std::string>("SELECT statut FROM lot WHERE id = " + std::to_string(id)),
                lot_status_code(*c.want));
    } else {
      // Taken inside the loop because accepted cases add lots between the refused ones.
      const std::string before = snapshot();
      EXPECT_EQ(err("create_lot", {{"form", lot_form(immeuble, ref, c.input)}}),
                "Statut de lot invalide. Valeurs autorisées: vacant, loue, travaux.");
      EXPECT_EQ(snapshot(), before);
    }
  }
}

TEST_F(LotTest, OpeningRepairsOldStatusesToTheirCode) {
  // An older file whose lot table had no check on the status.
  const auto path = dir / "ancien.db";
  {
    // A bare SQLite connection builds the file, so that none of the work done by open_database
    // touches it yet. The block ends the life of `old` before the same file is opened again.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    Database old(raw);
    // The statut column has neither NOT NULL nor a check, so it can hold each text below and the
    // NULL as well.
    ASSERT_TRUE(old.exec_script(R"sql(
      CREATE TABLE immeuble (id INTEGER PRIMARY KEY, nom TEXT NOT NULL, adresse TEXT DEFAULT '',
                             commentaire TEXT DEFAULT '', valeur_acquisition REAL DEFAULT 0, date_achat TEXT);
      CREATE TABLE lot (id INTEGER PRIMARY KEY, immeuble_id INTEGER NOT NULL, reference_code TEXT NOT NULL,
                        type_lot TEXT DEFAULT '', surface REAL DEFAULT 0, pieces INTEGER DEFAULT 0,
                        dpe TEXT DEFAULT '', loyer_cible REAL DEFAULT 0, charges REAL DEFAULT 0, statut TEXT,
                        commentaire TEXT DEFAULT '', created_at TEXT, updated_at TEXT,
                        UNIQUE(immeuble_id, reference_code));
      INSERT INTO immeuble (id, nom) VALUES (1, 'Les Tilleuls');
    )sql"));
    const std::vector<std::optional<std::string>> stored = {
        "OCCUPÉ", "Occupé", "LOUE", " loue ", "occupe", "TRAVAUX", "vacant", "", "libre", "loué", std::nullopt};
    // Ids are given explicitly from 1, so the lot with id i + 1 holds stored[i], and the expected
    // list further down can follow the same order.
    for (std::size_t i = 0; i < stored.size(); ++i) {
      ASSERT_TRUE(old.exec("INSERT INTO lot (id, immeuble_id, reference_code, statut) VALUES (?1, 1, ?2, ?3)",
                           static_cast<std::int64_t>(i + 1), "L" + std::to_string(i + 1), stored[i]));
    }
  }

  // The repair happens inside this call; nothing else is run before the statuses are read.
  auto opened = db::open_database(path);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  // Without ORDER BY the rows would have no guaranteed order to compare with.
  auto statuses = opened->query_all<std::string>("SELECT statut FROM lot ORDER BY id");
  ASSERT_TRUE(statuses.has_value()) << statuses.error();
  // The accented "loué" is refused as input but a let lot stored that way stays let.
  EXPECT_EQ(*statuses, (std::vector<std::string>{"loue", "loue", "loue", "loue", "loue", "travaux", "vacant", "vacant",
                                                 "vacant", "loue", "vacant"}));

  // The guards are in place on the repaired table.
  for (const char* sql : {"UPDATE lot SET statut = 'OCCUPÉ' WHERE id = 1",
                          "INSERT INTO lot (immeuble_id, reference_code, statut) VALUES (1, 'X', 'libre')"}) {
    SCOPED_TRACE(sql);
    // The guards refuse "OCCUPÉ" although create_lot accepts it, so code that writes to the table
    // has to convert the status first.
    auto guarded = opened->exec(sql);
    ASSERT_FALSE(guarded.has_value());
    EXPECT_EQ(guarded.error(), "Invalid lot status");
  }
}

// Writing with SQL skips the parser, so the table can hold a status in capitals. Reading has to
// turn it into its code as well.
TEST_F(LotTest, ListedStatusIsReadByTheSameRule) {
  const auto immeuble = building("Les Tilleuls");
  const auto id = create(lot_form(immeuble, "A1"));
  for (const auto& [stored, listed] : std::vector<std::pair<std::string, std::string>>{
           {"LOUE", "loue"}, {"Travaux", "travaux"}, {"vacant", "vacant"}}) {
    SCOPED_TRACE(stored);
    // value() throws if the update is refused, so the test cannot go on to read an older status by
    // mistake.
    db().exec("UPDATE lot SET statut = ?1 WHERE id = ?2", stored, id).value();
    EXPECT_EQ(ok("list_lots")[0]["statut"], listed);
  }
  // The last pass left the status at "vacant", which is what this text expects. It also fixes the
  // key order, and shows that pieces stays a whole number while surface becomes 42.0.
  EXPECT_EQ(ok("list_lots")[0].dump(),
            R"({"id":)" + std::to_string(id) + R"(,"immeuble_id":)" + std::to_string(immeuble) +
                R"(,"immeuble_nom":"Les Tilleuls","reference_code":"A1","type_lot":"T2","surface":42.0,"pieces":2,)"
                R"("dpe":"C","loyer_cible":650.5,"charges":40.0,"statut":"vacant","commentaire":""})");
}

// The pair of building and reference is unique over all stored rows. A soft-deleted lot keeps its
// row and therefore keeps its reference taken.
TEST_F(LotTest, ReferenceIsUniqueWithinABuildingEvenAfterDelete) {
  const auto first = building("Les Tilleuls");
  const auto second = building("Les Acacias");
  const auto a1 = create(lot_form(first, "A1"));
  const auto b1 = create(lot_form(first, "B1"));
  // The same reference in another building is accepted.
  create(lot_form(second, "A1"));

  // This is SQLite's own constraint message, passed on as it is; renaming one of the two columns
  // would change it.
  const std::string taken = "UNIQUE constraint failed: lot.immeuble_id, lot.reference_code";
  EXPECT_EQ(err("create_lot", {{"form", lot_form(first, "A1")}}), taken);
  // Renaming B1 to A1 must hit the same rule as creating a second A1.
  auto rename = lot_form(first, "A1");
  rename["id"] = b1;
  EXPECT_EQ(err("update_lot", {{"form", rename}}), taken);

  ok("delete_lot", {{"id", a1}});
  const std::string before = snapshot();
  // A1 is no longer listed at this point, yet its reference still cannot be used.
  EXPECT_EQ(err("create_lot", {{"form", lot_form(first, "A1")}}), taken);
  EXPECT_EQ(snapshot(), before);

  // Listed by building name, then reference, in byte order.
  create(lot_form(first, "a0"));
  create(lot_form(first, "C2"));
  std::vector<std::string> listed;
  // Building and reference are joined so that one comparison covers both sort keys. "a0" comes
  // after "C2" because small letters follow capitals in byte order.
  for (const auto& lot : ok("list_lots")) {
    listed.push_back(lot["immeuble_nom"].get<std::string>() + "/" + lot["reference_code"].get<std::string>());
  }
  EXPECT_EQ(listed,
            (std::vector<std::string>{"Les Acacias/A1", "Les Tilleuls/B1", "Les Tilleuls/C2", "Les Tilleuls/a0"}));
  // The building filter leaves only the lot of "Les Acacias".
  EXPECT_EQ(ok("list_lots", {{"immeubleId", second}}).size(), 1u);
}

TEST_F(LotTest, OtherOwnersLotsAndBuildingsAreRefused) {
  const auto own_building = building("Les Tilleuls");
  const auto own_lot = create(lot_form(own_building, "A1"));
  const auto gone_lot = create(lot_form(own_building, "A2"));
  ok("delete_lot", {{"id", gone_lot}});
  const auto gone_building = building("Démoli");
  ok("delete_immeuble", {{"id", gone_building}});
  // From here to the switch back, the helpers create rows for the other owner. The returned id is
  // that of the owner who was active before.
  const auto owner = switch_to_other_owner();
  const auto foreign_building = building("Autre bailleur");
  const auto foreign_lot = create(lot_form(foreign_building, "F1"));
  ok("set_active_owner_id", {{"ownerId", owner}});

  // Uses the reference "Z9", which no lot has yet, so that the unique rule cannot be the cause of
  // a refusal.
  auto update = [](std::int64_t id, std::int64_t immeuble, const std::string& statut = "vacant") {
    auto form = lot_form(immeuble, "Z9", statut);
    form["id"] = id;
    return form;
  };
  // This form has two faults, no id and an unknown status. The expected message names the id, so
  // that check has to come first.
  auto no_id = update(0, own_building, "libre");
  no_id["id"] = nullptr;

  struct Case {
    const char* command;
    Json args;
    std::string want;
  };
  const std::string lot_missing = "Lot introuvable pour le bailleur actif.";
  const std::string building_foreign = "L'immeuble selectionne n'appartient pas au bailleur actif.";
  // The create case with both a foreign building and the status "libre" expects the status
  // message, so the status is checked before the building. For lots and buildings alike, a deleted
  // one is refused in the same words as a foreign one.
  const std::vector<Case> cases = {
      {"update_lot", {{"form", update(foreign_lot, own_building)}}, lot_missing},
      {"update_lot", {{"form", update(gone_lot, own_building)}}, lot_missing},
      {"update_lot", {{"form", update(9999, own_building)}}, lot_missing},
      {"update_lot", {{"form", update(own_lot, foreign_building)}}, building_foreign},
      {"update_lot", {{"form", update(own_lot, gone_building)}}, building_foreign},
      {"update_lot", {{"form", no_id}}, "ID manquant pour la mise à jour"},
      {"create_lot", {{"form", lot_form(foreign_building, "N1")}}, building_foreign},
      {"create_lot", {{"form", lot_form(gone_building, "N1")}}, building_foreign},
      {"create_lot",
       {{"form", lot_form(foreign_building, "N1", "libre")}},
       "Statut de lot invalide. Valeurs autorisées: vacant, loue, travaux."},
      {"delete_lot", {{"id", foreign_lot}}, "Lot introuvable ou deja supprime."},
      {"delete_lot", {{"id", gone_lot}}, "Lot introuvable ou deja supprime."},
      {"get_lot_occupancy", {{"lotId", foreign_lot}}, lot_missing},
      {"get_lot_occupancy", {{"lotId", gone_lot}}, lot_missing},
      {"get_lot_occupancy", {{"lotId", 9999}}, lot_missing},
  };
  // Taken after the switch back to the first owner, since that command may change stored data too.
  const std::string before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    EXPECT_EQ(err(c.command, c.args), c.want);
  }
  EXPECT_EQ(snapshot(), before);
  // Listing by a foreign or deleted building is not an error, just an empty result.
  EXPECT_EQ(ok("list_lots", {{"immeubleId", foreign_building}}), Json::array());
  EXPECT_EQ(ok("list_lots", {{"immeubleId", gone_building}}), Json::array());
  // Only "A1" is left: "A2" is deleted and "F1" belongs to the other owner.
  EXPECT_EQ(ok("list_lots").size(), 1u);

  // The owner's own live lot is updated, status in its parsed form.
  ok("update_lot", {{"form", update(own_lot, own_building, " Occupé ")}});
  EXPECT_EQ(ok("list_lots")[0]["reference_code"], "Z9");
  EXPECT_EQ(ok("list_lots")[0]["statut"], "loue");
}

// The three writes stand or fall together. The test first makes the middle one fail and then lets
// the same deletion succeed.
TEST_F(LotTest, DeleteWritesSoftDeleteTrashAndAuditTogether) {
  const auto immeuble = building("Les Tilleuls");
  const auto id = create(lot_form(immeuble, "A1"));

  // The trigger rejects each new trash entry with a text of its own, so the error below can be
  // traced to that insert.
  db().exec(
          "CREATE TRIGGER refuse_trash BEFORE INSERT ON trash_entry BEGIN SELECT RAISE(ABORT, 'corbeille pleine'); END")
      .value();
  // Taken with the trigger already in place, so the comparison covers the refused deletion alone.
  const std::string before = snapshot();
  EXPECT_EQ(err("delete_lot", {{"id", id}}), "corbeille pleine");
  EXPECT_EQ(snapshot(), before);
  // The trigger has to go before the real deletion, which writes a trash entry.
  db().exec("DROP TRIGGER refuse_trash").value();

  EXPECT_EQ(ok("delete_lot", {{"id", id}}), nullptr);
  const auto sid = std::to_string(id);
  EXPECT_EQ(count("lot WHERE deleted_at IS NOT NULL AND id = " + sid), 1);
  // The subquery can do without a filter because the database holds a single lot. It checks that
  // the entry belongs to the lot's owner.
  EXPECT_EQ(count("trash_entry WHERE entity_type = 'lot' AND entity_id = " + sid +
                  " AND reason = 'Suppression depuis Lots' AND owner_id = (SELECT owner_id FROM lot)"),
            1);
  EXPECT_EQ(count("audit_log WHERE action = 'SOFT_DELETE' AND entity_type = 'lot' AND entity_label = 'A1' AND "
                  "entity_id = " +
                  sid),
            1);
  EXPECT_EQ(ok("list_lots"), Json::array());

  // A second deletion must add neither a trash entry nor an audit entry.
  const std::string after = snapshot();
  EXPECT_EQ(err("delete_lot", {{"id", id}}), "Lot introuvable ou deja supprime.");
  EXPECT_EQ(snapshot(), after);
}

// The lot goes from empty, through a deleted tenant and a tenant without a lease, to one with
// lease and months, and the same command is read at each stage.
TEST_F(LotTest, OccupancyReportsTheCurrentTenantAndItsBalance) {
  const auto immeuble = building("Les Tilleuls");
  const auto id = create(lot_form(immeuble, "A1"));
  // Without a tenant, the texts and dates are null but the two amounts are 0.0, so a reader of the
  // amounts need not handle null.
  const auto empty = R"({"lot_id":)" + std::to_string(id) +
                     R"(,"tenant_id":null,"tenant_name":null,"entry_date":null,"security_deposit":0.0,)"
                     R"("last_payment_date":null,"current_arrears":0.0,"last_rental_date":null})";
  EXPECT_EQ(ok("get_lot_occupancy", {{"lotId", id}}).dump(), empty);

  const auto owner = ok("get_active_owner_id").get<std::int64_t>();
  // Inserts directly so that a tenant can be born deleted. The CASE has no ELSE, so deleted_at is
  // NULL when the flag is false.
  const auto tenant = [&](const std::string& nom, double encours_initial, bool deleted) {
    return insert(
        "INSERT INTO locataire (nom, lot_id, encours_initial, owner_id, deleted_at) "
        "VALUES (?1, ?2, ?3, ?4, CASE WHEN ?5 THEN CURRENT_TIMESTAMP END)",
        nom, id, encours_initial, owner, deleted);
  };
  const auto left = tenant("Ancien", 10, true);
  // The deleted tenant's opening balance of 10 must not show in the arrears.
  EXPECT_EQ(ok("get_lot_occupancy", {{"lotId", id}}).dump(), empty);

  // Without lease or months: the opening balance.
  const auto current = tenant("Dupont", 75, false);
  // With no lease the entry date is null, and the deposit is 0.0 instead of null.
  auto occupancy = ok("get_lot_occupancy", {{"lotId", id}});
  EXPECT_EQ(occupancy["tenant_id"], current);
  EXPECT_EQ(occupancy["tenant_name"], "Dupont");
  EXPECT_EQ(occupancy["entry_date"], nullptr);
  EXPECT_EQ(occupancy["security_deposit"], 0.0);
  EXPECT_EQ(occupancy["current_arrears"], 75.0);

  const auto sid = std::to_string(current);
  // The lease supplies three values below: its start is the entry date, its end the last rental
  // date, and its deposit the security deposit.
  insert(
      "INSERT INTO bail (locataire_id, date_debut, date_fin, depot_garantie) "
      "VALUES (?1, '2023-09-01', '2026-08-31', 1300)",
      current);
  // The latest month has no payment yet; an earlier one has.
  insert(
      "INSERT INTO loyer_mensuel (locataire_id, mois, paiement_date, encours_cumule) "
      "VALUES (?1, '2024-11', '2024-11-05', 20), (?1, '2024-12', NULL, 95), (?1, '2024-10', '2024-10-03', 0)",
      current);
  // The arrears of 95 are those of the latest month, 2024-12, not a sum of months and not added to
  // the opening 75. The last payment skips that month, which has none, and is 2024-11-05. The
  // months were inserted out of order, so insertion order cannot give this result.
  EXPECT_EQ(ok("get_lot_occupancy", {{"lotId", id}}).dump(),
            R"({"lot_id":)" + std::to_string(id) + R"(,"tenant_id":)" + sid +
                R"(,"tenant_name":"Dupont","entry_date":"2023-09-01","security_deposit":1300.0,)"
                R"("last_payment_date":"2024-11-05","current_arrears":95.0,"last_rental_date":"2026-08-31"})");

  // A restored older tenant on the same lot: the higher id is reported.
  db().exec("UPDATE locataire SET deleted_at = NULL WHERE id = ?1", left).value();
  // "Ancien" was inserted first and has the lower id. With both tenants live on the lot, "Dupont"
  // must still be the one reported.
  EXPECT_EQ(ok("get_lot_occupancy", {{"lotId", id}})["tenant_id"], current);
}

}  // namespace
}  // namespace fw::test
