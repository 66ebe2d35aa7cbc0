// Leases: the default lease, the upsert that keeps one lease per tenant, the
// strict reading of stored rows, and the leases offered as choices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locataire/locataire_fixture.hpp"

namespace fw::test {
namespace {

class BailTest : public TenantFixture {
 protected:
  // Sets every field but the id, with keys in the order in which get_bail answers them. The
  // refusal test relies on that order to build the positional form of a lease.
  static Json full_bail(std::int64_t locataire_id) {
    return {{"id", nullptr},
            {"locataire_id", locataire_id},
            {"type_bail", "Meublé"},
            {"date_debut", "2024-09-01"},
            {"date_fin", "2025-08-31"},
            {"date_revision_anniversaire", "2025-09-01"},
            {"indice_irl_reference", "142.06"},
            {"duree_mois", 12},
            {"depot_garantie", 1300.5},
            {"caution", "Visale"},
            {"revision_annuelle", true},
            {"preavis_mois", 1},
            {"garant_nom", "Paul Martin"},
            {"garant_email", "paul@exemple.fr"},
            {"garant_telephone", "0600000000"},
            {"notes", "Clés remises"}};
  }
  // Holds just the four keys a save insists on. The fields left out are stored as null, so saving
  // this over a full lease empties them.
  static Json minimal_bail(std::int64_t locataire_id) {
    return {{"locataire_id", locataire_id}, {"depot_garantie", 0}, {"revision_annuelle", false}, {"preavis_mois", 3}};
  }
};

TEST_F(BailTest, TenantWithoutALeaseGetsTheDefaultLease) {
  const auto id = tenant("Durand");
  // Comparing the dumped text pins the key order and the number form too: the deposit must be
  // written 0.0, not 0. The notice period defaults to 3 months.
  EXPECT_EQ(ok("get_bail", {{"locataireId", id}}).dump(),
            R"({"id":null,"locataire_id":)" + std::to_string(id) +
                R"(,"type_bail":null,"date_debut":null,"date_fin":null,"date_revision_anniversaire":null,)"
                R"("indice_irl_reference":null,"duree_mois":null,"depot_garantie":0.0,"caution":null,)"
                R"("revision_annuelle":false,"preavis_mois":3,"garant_nom":null,"garant_email":null,)"
                R"("garant_telephone":null,"notes":null})");
  // Reading the default lease must not create a row.
  EXPECT_EQ(count("bail"), 0);
}

TEST_F(BailTest, SavesAreOneLeasePerTenantKeyedByTheTenant) {
  const auto id = tenant("Durand");
  const auto neighbour = tenant("Voisin");
  // The neighbour's lease is saved first so that its id exists when the second save below names
  // it.
  EXPECT_EQ(ok("save_bail", {{"bail", full_bail(neighbour)}}), nullptr);
  const auto neighbour_lease =
      scalar<std::int64_t>("SELECT id FROM bail WHERE locataire_id = " + std::to_string(neighbour));

  ok("save_bail", {{"bail", full_bail(id)}});
  auto first = ok("get_bail", {{"locataireId", id}});
  // ASSERT stops the test here, because converting a null id to an integer on the next line would
  // throw.
  ASSERT_TRUE(first["id"].is_number_integer());
  const auto lease_id = first["id"].get<std::int64_t>();
  Json expected = full_bail(id);
  expected["id"] = lease_id;
  EXPECT_EQ(first, expected);
  // Both stamps are moved far back so that the later checks can tell a kept stamp from a renewed
  // one, even when the two saves fall within the same second.
  sql("UPDATE bail SET created_at = '2000-01-01 00:00:00', updated_at = '2000-01-01 00:00:00' WHERE id = ?1", lease_id);
  const auto neighbour_before = snapshot();

  // The second save names the neighbour's lease id: the tenant key wins and
  // every data field is overwritten, empty ones included.
  Json second = minimal_bail(id);
  second["id"] = neighbour_lease;
  // An empty string is kept as "" and not turned into null, as the read below shows.
  second["type_bail"] = "";
  // Sent as an integer, yet it must be stored as a real and read back as 800.0.
  second["depot_garantie"] = 800;
  ok("save_bail", {{"bail", second}});

  EXPECT_EQ(count("bail WHERE locataire_id = " + std::to_string(id)), 1);
  // The id is still that of the tenant's first lease. Fields missing from the second form, such as
  // caution or garant_nom, are null and keep nothing from the first save.
  EXPECT_EQ(ok("get_bail", {{"locataireId", id}}).dump(),
            R"({"id":)" + std::to_string(lease_id) + R"(,"locataire_id":)" + std::to_string(id) +
                R"(,"type_bail":"","date_debut":null,"date_fin":null,"date_revision_anniversaire":null,)"
                R"("indice_irl_reference":null,"duree_mois":null,"depot_garantie":800.0,"caution":null,)"
                R"("revision_annuelle":false,"preavis_mois":3,"garant_nom":null,"garant_email":null,)"
                R"("garant_telephone":null,"notes":null})");
  using Stamps = std::tuple<std::string, std::string, std::string, std::int64_t>;
  // The update leaves created_at alone. typeof reports how SQLite really stored the values: the
  // deposit as real, the flag as integer.
  EXPECT_EQ(db().query_one<Stamps>("SELECT created_at, typeof(depot_garantie), typeof(revision_annuelle), owner_id "
                                   "FROM bail WHERE id = ?1",
                                   lease_id),
            (Stamps{"2000-01-01 00:00:00", "real", "integer", owner}));
  // The stamps are text with the year first and fixed widths, so a plain string comparison orders
  // them by time.
  EXPECT_EQ(count("bail WHERE id = " + std::to_string(lease_id) + " AND updated_at > '2000-01-01 00:00:00'"), 1);
  // The neighbour's lease keeps its data although the second save carried its id.
  EXPECT_EQ(ok("get_bail", {{"locataireId", neighbour}})["garant_nom"], "Paul Martin");
}

TEST_F(BailTest, OnlyTheOwnersLiveTenantsHaveALease) {
  const auto foreign = foreign_tenant("Autre");
  // The foreign tenant does have a lease, so the refusal below comes from the ownership of the
  // tenant and not from a missing row.
  insert("INSERT INTO bail (locataire_id, owner_id, notes) VALUES (?1, ?2, 'secret')", foreign, other_owner);
  const auto deleted = tenant("Parti");
  ok("save_bail", {{"bail", full_bail(deleted)}});
  ok("delete_locataire", {{"id", deleted}});

  const auto before = snapshot();
  // Another owner's tenant, a deleted one and an id that was not created here all get the same
  // message, for reading and for saving. The explicit std::int64_t gives the braced list a single
  // element type.
  for (const std::int64_t id : {foreign, deleted, std::int64_t{987654}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(err("get_bail", {{"locataireId", id}}), "Locataire introuvable pour le bailleur actif.");
    EXPECT_EQ(err("save_bail", {{"bail", minimal_bail(id)}}), "Locataire introuvable pour le bailleur actif.");
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(BailTest, ALeaseStampedWithAnotherOwnerIsNotReadButIsTakenOverBySave) {
  const auto id = tenant("Durand");
  insert("INSERT INTO bail (locataire_id, owner_id, notes) VALUES (?1, ?2, 'ancien')", id, other_owner);
  // The tenant is the owner's but the lease row is not, so the read falls back to the default
  // lease, whose id is null.
  EXPECT_EQ(ok("get_bail", {{"locataireId", id}})["id"], nullptr);
  EXPECT_EQ(ok("list_bail_options"), Json::array());

  ok("save_bail", {{"bail", full_bail(id)}});
  // Still one row: the save overwrote the existing lease and stamped it with the active owner
  // instead of adding a second.
  EXPECT_EQ(count("bail"), 1);
  EXPECT_EQ(count("bail WHERE owner_id = " + std::to_string(owner) + " AND notes = 'Clés remises'"), 1);
}

TEST_F(BailTest, UndecodableLeasesAreRefusedBeforeAnyWrite) {
  const auto id = tenant("Durand");
  // Builds a fresh full lease on each call, so one case cannot affect the next.
  auto without = [&](const char* key) {
    Json b = full_bail(id);
    b.erase(key);
    return b;
  };
  auto with = [&](const char* key, Json value) {
    Json b = full_bail(id);
    b[key] = std::move(value);
    return b;
  };
  const Json whole = full_bail(id);
  Json fifteen = Json::array();
  // The positional form is taken from the object's values, so it depends on Json keeping keys in
  // insertion order.
  for (const auto& [key, value] : whole.items()) fifteen.push_back(value);
  // The array holds all sixteen values at this point. The copy must be made before the erase
  // below, which drops the notes and leaves fifteen.
  Json seventeen = fifteen;
  seventeen.push_back(nullptr);
  fifteen.erase(fifteen.size() - 1);

  const std::string prefix = "invalid args `bail` for command `save_bail`: ";
  // Four fields must be present. The integer fields refuse 2.5 rather than round it, even
  // duree_mois, which may be null. The flag does not accept 1 for true. An array must have exactly
  // sixteen values, so one fewer and one more are both refused.
  const std::vector<std::pair<Json, std::string>> cases = {
      {without("locataire_id"), "missing field `locataire_id`"},
      {without("depot_garantie"), "missing field `depot_garantie`"},
      {without("revision_annuelle"), "missing field `revision_annuelle`"},
      {without("preavis_mois"), "missing field `preavis_mois`"},
      {with("preavis_mois", nullptr), "invalid type: null, expected i64"},
      {with("preavis_mois", 2.5), "invalid type: floating point `2.5`, expected i64"},
      {with("duree_mois", 2.5), "invalid type: floating point `2.5`, expected i64"},
      {with("revision_annuelle", 1), "invalid type: integer `1`, expected a boolean"},
      {with("type_bail", 3), "invalid type: integer `3`, expected a string"},
      {fifteen, "invalid length 15, expected struct Bail with 16 elements"},
      {seventeen, "invalid length 17, expected fewer elements in array"},
  };
  const auto before = snapshot();
  for (const auto& [bail, message] : cases) {
    SCOPED_TRACE(bail.dump());
    EXPECT_EQ(err("save_bail", {{"bail", bail}}), prefix + message);
  }
  // One comparison after the loop is enough, since a write by any of the cases would still show
  // here.
  EXPECT_EQ(snapshot(), before);

  // All sixteen values in field order make the same lease as the object form.
  fifteen.push_back("Clés remises");
  ok("save_bail", {{"bail", fifteen}});
  Json expected = full_bail(id);
  // No WHERE is needed: the refused saves left no row, so this lease is the single one.
  expected["id"] = scalar<std::int64_t>("SELECT id FROM bail");
  EXPECT_EQ(ok("get_bail", {{"locataireId", id}}), expected);
}

TEST_F(BailTest, StoredRowsAreReadByTheirOwnStorageClass) {
  const auto id = tenant("Durand");
  ok("save_bail", {{"bail", full_bail(id)}});

  // A case fills either error or field with value, and an empty error selects the success branch
  // in the loop.
  struct Case {
    std::string assignment;
    std::string error;  // empty when the read succeeds
    std::string field;  // checked on success
    Json value;
  };
  // The index in each message counts from zero in field order, so revision_annuelle, the eleventh
  // field, is index 10. NULL is treated per column: the flag refuses it, the notice period reads
  // as 3 and the deposit as 0.0. The integer 7 reads as true.
  const std::vector<Case> cases = {
      {"revision_annuelle = 'oui'", "Invalid column type Text at index: 10, name: revision_annuelle (expected Integer)",
       "", nullptr},
      {"revision_annuelle = NULL", "Invalid column type Null at index: 10, name: revision_annuelle (expected Integer)",
       "", nullptr},
      {"revision_annuelle = 2.5", "Invalid column type Real at index: 10, name: revision_annuelle (expected Integer)",
       "", nullptr},
      {"duree_mois = 12.5", "Invalid column type Real at index: 7, name: duree_mois (expected Integer)", "", nullptr},
      {"preavis_mois = 'trois'", "Invalid column type Text at index: 11, name: preavis_mois (expected Integer)", "",
       nullptr},
      {"depot_garantie = 'beaucoup'", "Invalid column type Text at index: 8, name: depot_garantie (expected Real)", "",
       nullptr},
      // A text column keeps numbers as text; only a blob is of another class.
      {"type_bail = x'4d'", "Invalid column type Blob at index: 2, name: type_bail (expected Text)", "", nullptr},
      {"revision_annuelle = 7", "", "revision_annuelle", true},
      {"preavis_mois = NULL", "", "preavis_mois", 3},
      {"depot_garantie = NULL", "", "depot_garantie", 0.0},
      {"depot_garantie = 750", "", "depot_garantie", 750.0},
      {"notes = ''", "", "notes", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assignment);
    // Each case damages the same lease, so the change is made inside a savepoint and undone
    // afterwards. Without that, the first bad value would make the following reads fail as well.
    sql("SAVEPOINT probe");
    sql("UPDATE bail SET " + c.assignment + " WHERE locataire_id = ?1", id);
    if (c.error.empty()) {
      const auto lease = ok("get_bail", {{"locataireId", id}});
      EXPECT_EQ(lease[c.field], c.value);
      // Json treats 750 and 750.0 as equal numbers, so the text is compared too, to catch a real
      // that comes back as an integer.
      EXPECT_EQ(lease[c.field].dump(), c.value.dump());
    } else {
      EXPECT_EQ(err("get_bail", {{"locataireId", id}}), c.error);
    }
    sql("ROLLBACK TO probe");
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE closes it so that they
    // do not pile up over the loop.
    sql("RELEASE probe");
  }
}

TEST_F(BailTest, OptionsListTheOwnersLiveLeasesWithLotLabels) {
  EXPECT_EQ(ok("list_bail_options"), Json::array());
  const auto tilleuls = add_building("Les Tilleuls", owner);
  const auto a1 = add_lot(tilleuls, "A1", owner);
  const auto old_building = add_building("Ancien", owner);
  const auto b7 = add_lot(old_building, "B7", owner);

  // Has a lease but no lot, so its label must be an empty string.
  const auto bois = tenant("Bois");
  const auto arbre = tenant("arbre", a1);
  const auto cedre = tenant("cèdre", b7);
  // Gets no lease and must therefore be absent from the options.
  const auto sans_bail = tenant("Aucun bail");
  const auto parti = tenant("Parti");
  const auto foreign = foreign_tenant("Autre");
  for (const auto id : {bois, arbre, cedre, parti}) {
    Json b = minimal_bail(id);
    // The remainder keeps the day to one digit from 1 to 9, so the date is valid for any id: 12 %
    // 9 + 1 = 4 gives 2024-01-04. The option helper below repeats the formula.
    b["date_debut"] = "2024-01-0" + std::to_string(id % 9 + 1);
    ok("save_bail", {{"bail", b}});
  }
  insert("INSERT INTO bail (locataire_id, owner_id) VALUES (?1, ?2)", foreign, other_owner);
  // The tenant is deleted after its lease was saved, so the list has to leave out a lease that was
  // once valid.
  ok("delete_locataire", {{"id", parti}});
  // A deleted lot and building still name the lot.
  sql("UPDATE lot SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", b7);
  sql("UPDATE immeuble SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", old_building);
  (void)sans_bail;

  auto lease_of = [&](std::int64_t id) {
    return scalar<std::int64_t>("SELECT id FROM bail WHERE locataire_id = " + std::to_string(id));
  };
  // Builds the expected entry for a tenant. date_fin is null because minimal_bail sets no end
  // date.
  auto option = [&](std::int64_t id, const std::string& nom, const std::string& label) {
    return Json{{"bail_id", lease_of(id)},
                {"locataire_id", id},
                {"locataire_nom", nom},
                {"lot_label", label},
                {"date_debut", "2024-01-0" + std::to_string(id % 9 + 1)},
                {"date_fin", nullptr}};
  };
  // Case-blind on ASCII letters: arbre, Bois, cèdre.
  EXPECT_EQ(ok("list_bail_options"), Json::array({option(arbre, "arbre", "Les Tilleuls • A1"), option(bois, "Bois", ""),
                                                  option(cedre, "cèdre", "Ancien • B7")}));
}

}  // namespace
}  // namespace fw::test
