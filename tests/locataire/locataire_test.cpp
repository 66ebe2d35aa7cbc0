// Tenants: the owner's live list, the lot rules, updates limited to the
// owner's live tenants, and the soft delete with its trash and audit entries.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "locataire/locataire_fixture.hpp"

namespace fw::test {
namespace {

// The tests call commands by name through ok() and err(), then look at the stored rows with
// count(), scalar() or a query. A refused command is framed by two snapshot() calls that must be
// equal, which shows it wrote nothing. The fixture's SetUp supplies `owner`, the active one, and
// `other_owner`. Rows that the commands cannot produce, such as old data or another owner's
// tenants, are written with SQL.
class LocataireTest : public TenantFixture {
 protected:
  // Keeps the order the command returned and does not sort, so a comparison with the result checks
  // the order as well as the contents.
  std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    for (const auto& item : ok("list_locataires")) names.push_back(item["nom"].get<std::string>());
    return names;
  }
};

// Byte order puts capitals before small letters and accented letters after both: B is 0x42, Z is
// 0x5A, a is 0x61, and É starts with 0xC3 in UTF-8. A locale-aware sort would give arbre, Bois,
// Éloi, Zoé instead.
TEST_F(LocataireTest, ListShowsOnlyTheOwnersLiveTenantsInByteOrder) {
  // With no tenants the answer is an empty array, not null.
  EXPECT_EQ(ok("list_locataires"), Json::array());
  for (const char* nom : {"arbre", "Éloi", "Zoé", "Bois"}) tenant(nom);
  foreign_tenant("Autre bailleur");
  // "Aaron" would sort first, so a deleted tenant that stayed in the list would show at once.
  const auto gone = tenant("Aaron");
  ok("delete_locataire", {{"id", gone}});

  EXPECT_EQ(listed_names(), (std::vector<std::string>{"Bois", "Zoé", "arbre", "Éloi"}));
}

// The item is compared as dumped text because a comparison of Json values would accept 700 for
// 700.0. The text also fixes the order of the keys.
TEST_F(LocataireTest, ListItemKeepsKeyOrderAndFillsEmptyTexts) {
  const auto immeuble = add_building("Les Tilleuls", owner);
  const auto lot_id = add_lot(immeuble, "A1", owner);
  // Old rows may hold NULL texts and whole numbers in the amount columns.
  const auto id = insert(
      "INSERT INTO locataire (nom, adresse, codepostal, ville, logement, lot_id, email, telephone, loyer, charges, "
      "caf_fixe, encours_initial, owner_id) VALUES ('Dupont', NULL, NULL, NULL, NULL, ?1, NULL, NULL, 700, 50, 120.5, "
      "-35.25, ?2)",
      lot_id, owner);

  // The NULL texts come back as "", while bailleur_id, which the insert leaves out, stays null.
  // The whole amounts 700 and 50 must be written as 700.0 and 50.0.
  const auto list = ok("list_locataires");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].dump(), R"({"id":)" + std::to_string(id) +
                                R"(,"nom":"Dupont","adresse":"","codepostal":"","ville":"","logement":"","lot_id":)" +
                                std::to_string(lot_id) +
                                R"(,"email":"","telephone":"","loyer":700.0,"charges":50.0,"caf_fixe":120.5,)"
                                R"("encours_initial":-35.25,"bailleur_id":null})");
}

// The healthy tenant "Martin" is there so that a list which merely skipped the bad row would
// return one item instead of the error.
TEST_F(LocataireTest, ListFailsWholeOnAMissingAmount) {
  tenant("Martin");
  // The schema forbids an empty amount; an amount stored as text fails the same way.
  const auto id = tenant("Texte");
  // SQLite keeps text that is not a number as text even in a numeric column, so this update is
  // stored as it stands and only the later read fails.
  sql("UPDATE locataire SET encours_initial = 'inconnu' WHERE id = ?1", id);
  // The index counts the listed columns from 0: id is 0, nom 1, lot_id 6, loyer 9, caf_fixe 11 and
  // encours_initial 12. Adding or moving a column before it changes this message.
  EXPECT_EQ(err("list_locataires"), "Invalid column type Text at index: 12, name: encours_initial (expected Real)");
}

TEST_F(LocataireTest, CreateStoresTheFormForTheActiveOwnerAndAudits) {
  const auto lot_id = add_lot(add_building("Les Tilleuls", owner), "B2", owner);
  Json f = form("Léa Martin", lot_id);
  f["id"] = 999;  // ignored on create
  f["logement"] = "Les Tilleuls • B2";
  // A whole number is accepted for an amount and is read back below as 180.0.
  f["caf_fixe"] = 180;
  f["encours_initial"] = 120.5;
  const auto id = ok("create_locataire", {{"form", f}}).get<std::int64_t>();

  EXPECT_NE(id, 999);
  using Stored = std::tuple<std::string, std::string, std::int64_t, double, std::optional<double>, double, std::int64_t,
                            std::optional<std::string>, std::optional<std::int64_t>>;
  // The types in `Stored` follow the columns of the SELECT one for one, so a change to either
  // needs the same change in the other.
  auto stored = db().query_one<Stored>(
      "SELECT nom, logement, lot_id, loyer, caf_fixe, encours_initial, owner_id, deleted_at, bailleur_id "
      "FROM locataire WHERE id = ?1",
      id);
  // This has to be an ASSERT, since the next check dereferences the result.
  ASSERT_TRUE(stored.has_value()) << stored.error();
  EXPECT_EQ(*stored, (Stored{"Léa Martin", "Les Tilleuls • B2", lot_id, 650.0, 180.0, 120.5, owner, std::nullopt,
                             std::nullopt}));
  // The label is the tenant's name at creation. Details must be an empty string: a NULL would not
  // match details = '' and the count would be 0.
  EXPECT_EQ(count("audit_log WHERE action = 'CREATE' AND entity_type = 'locataire' AND entity_id = " +
                  std::to_string(id) + " AND entity_label = 'Léa Martin' AND details = ''"),
            1);

  // Without a lot, and with no CAF aid, both stay NULL.
  const auto bare = tenant("Sans lot");
  EXPECT_EQ(count("locataire WHERE id = " + std::to_string(bare) + " AND lot_id IS NULL AND caf_fixe IS NULL"), 1);
}

// Each bad form differs from a valid one in a single point, so the message can only come from that
// point.
TEST_F(LocataireTest, FormDecodingRefusesBeforeAnyWrite) {
  ok("list_locataires");
  Json missing = form("X");
  missing.erase("encours_initial");
  Json null_text = form("X");
  null_text["adresse"] = nullptr;
  Json text_number = form("X");
  text_number["loyer"] = "650";
  // The array form needs 13 values in field order. This one stops after caf_fixe and lacks
  // encours_initial, the last.
  Json short_array = Json::array({nullptr, "X", "", "", "", "", nullptr, "", "", 1.0, 0.0, nullptr});
  // Decoding errors name the argument and the command in front of the cause. The refusals of the
  // lot rules further down carry no such prefix.
  const std::string prefix = "invalid args `form` for command `create_locataire`: ";
  const std::vector<std::pair<Json, std::string>> cases = {
      {missing, "missing field `encours_initial`"},
      {null_text, "invalid type: null, expected a string"},
      {text_number, "invalid type: string \"650\", expected f64"},
      {short_array, "invalid length 12, expected struct LocataireForm with 13 elements"},
  };
  // One snapshot covers the whole loop, so a row written by any of the cases would still show
  // after it.
  const auto before = snapshot();
  for (const auto& [f, message] : cases) {
    SCOPED_TRACE(f.dump());
    EXPECT_EQ(err("create_locataire", {{"form", f}}), prefix + message);
  }
  EXPECT_EQ(snapshot(), before);

  // The array form in field order is the same record.
  const auto id = ok("create_locataire",
                     {{"form", Json::array({nullptr, "Tableau", "", "", "", "", nullptr, "", "", 500, 20, 90.5, 0})}});
  // 90.5 is the twelfth value of the array, and finding it in caf_fixe shows that the values were
  // matched by position. The whole numbers 500, 20 and 0 are accepted as amounts here too.
  EXPECT_EQ(count("locataire WHERE id = " + std::to_string(id.get<std::int64_t>()) +
                  " AND nom = 'Tableau' AND caf_fixe = 90.5"),
            1);
}

// Creation checks two things about a lot: that it is a live lot of the active owner, and that no
// live tenant of that owner holds it.
TEST_F(LocataireTest, LotRulesRefuseForeignDeletedUnknownAndOccupiedLots) {
  const auto mine = add_building("Les Tilleuls", owner);
  const auto theirs = add_building("Chez autrui", other_owner);
  const auto occupied = add_lot(mine, "A1", owner);
  // This tenant is what makes A1 occupied; the rule looks at tenants and not at the lot's own
  // status.
  tenant("Premier", occupied);
  const auto foreign = add_lot(theirs, "Z9", other_owner);
  const auto deleted = add_lot(mine, "D1", owner, true);
  // A lot of the active owner held by another owner's tenant is not occupied for it.
  const auto shared = add_lot(mine, "S1", owner);
  foreign_tenant("Intrus", shared);

  const std::string not_mine = "Le lot selectionne n'appartient pas au bailleur actif.";
  // Foreign, deleted and unknown lots share one message, so the caller cannot tell from it whether
  // the id exists.
  const std::vector<std::pair<std::int64_t, std::string>> refused = {
      {foreign, not_mine},
      {deleted, not_mine},
      {424242, not_mine},
      {occupied, "Le lot selectionne est deja occupe par un locataire actif."},
  };
  // Taken after all the setup rows, so that only the refused commands could change it.
  const auto before = snapshot();
  for (const auto& [lot_id, message] : refused) {
    SCOPED_TRACE(lot_id);
    EXPECT_EQ(err("create_locataire", {{"form", form("Second", lot_id)}}), message);
  }
  EXPECT_EQ(snapshot(), before);

  // tenant() goes through ok(), so the call itself is the check: the creation must succeed
  // although "Intrus" already points at this lot.
  tenant("Voisin", shared);
}

// Soft deletion leaves the first tenant's row with its lot_id, so this holds only as long as the
// occupancy check skips deleted tenants.
TEST_F(LocataireTest, ALotFreedByADeleteTakesANewTenant) {
  const auto lot_id = add_lot(add_building("Les Tilleuls", owner), "A1", owner);
  const auto first = tenant("Premier", lot_id);
  ok("delete_locataire", {{"id", first}});
  const auto second = tenant("Second", lot_id);
  // Two rows now carry this lot_id and only one of them is live.
  EXPECT_EQ(count("locataire WHERE lot_id = " + std::to_string(lot_id) + " AND deleted_at IS NULL"), 1);
  // The query needs no filter on the lot, because the second tenant is the only live one in the
  // database.
  EXPECT_EQ(scalar<std::int64_t>("SELECT id FROM locataire WHERE deleted_at IS NULL"), second);
  // No tenant command writes the lot's status.
  EXPECT_EQ(scalar<std::string>("SELECT statut FROM lot WHERE id = " + std::to_string(lot_id)), "vacant");
}

// "Mobile" starts on A1 and "Fixe" holds A2, which leaves A3 as the only lot it can move to.
TEST_F(LocataireTest, UpdateKeepsOrMovesTheLotUnderTheSameRules) {
  const auto mine = add_building("Les Tilleuls", owner);
  const auto a1 = add_lot(mine, "A1", owner);
  const auto a2 = add_lot(mine, "A2", owner);
  const auto free_lot = add_lot(mine, "A3", owner);
  const auto deleted = add_lot(mine, "D1", owner, true);
  const auto foreign = add_lot(add_building("Chez autrui", other_owner), "Z9", other_owner);
  const auto moving = tenant("Mobile", a1);
  tenant("Fixe", a2);

  // An update sends the whole form plus the tenant's id, so each call differs from the stored row
  // in the lot alone.
  auto update = [&](std::optional<std::int64_t> lot_id) {
    Json f = form("Mobile", lot_id);
    f["id"] = moving;
    return f;
  };
  // The tenant itself occupies A1. The occupancy check has to leave out the tenant being updated,
  // or no form could be saved without a change of lot.
  ok("update_locataire", {{"form", update(a1)}});

  // The occupied message differs from the one on creation: here it speaks of another tenant, "un
  // autre locataire actif".
  const std::vector<std::pair<std::int64_t, std::string>> refused = {
      {a2, "Le lot selectionne est deja occupe par un autre locataire actif."},
      {deleted, "Le lot selectionne n'appartient pas au bailleur actif."},
      {foreign, "Le lot selectionne n'appartient pas au bailleur actif."},
  };
  const auto before = snapshot();
  for (const auto& [lot_id, message] : refused) {
    SCOPED_TRACE(lot_id);
    EXPECT_EQ(err("update_locataire", {{"form", update(lot_id)}}), message);
  }
  EXPECT_EQ(snapshot(), before);

  // A successful update returns null, not the id.
  EXPECT_EQ(ok("update_locataire", {{"form", update(free_lot)}}), nullptr);
  EXPECT_EQ(scalar<std::int64_t>("SELECT lot_id FROM locataire WHERE id = " + std::to_string(moving)), free_lot);
  // A1 is free again.
  tenant("Nouveau", a1);
}

// The lot is checked for being live only when it changes. Without that exception, a tenant whose
// lot was deleted could not even get a new telephone number.
TEST_F(LocataireTest, ATenantWhoseLotWasDeletedStaysEditableOnItsOwnLot) {
  const auto mine = add_building("Les Tilleuls", owner);
  const auto lot_id = add_lot(mine, "A1", owner);
  const auto other_deleted = add_lot(mine, "D2", owner, true);
  const auto id = tenant("Durand", lot_id);
  // The lot is marked deleted directly in the table, so the tenant's row goes on pointing at it.
  sql("UPDATE lot SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", lot_id);

  Json f = form("Durand", lot_id);
  f["id"] = id;
  f["telephone"] = "06 12 34 56 78";
  EXPECT_EQ(ok("update_locataire", {{"form", f}}), nullptr);
  EXPECT_EQ(scalar<std::string>("SELECT telephone FROM locataire WHERE id = " + std::to_string(id)), "06 12 34 56 78");
  EXPECT_EQ(scalar<std::int64_t>("SELECT lot_id FROM locataire WHERE id = " + std::to_string(id)), lot_id);

  // Moving to another deleted lot is still a change of lot, and refused.
  f["lot_id"] = other_deleted;
  // Taken after the accepted edit above, since `f` and the stored tenant carry on from it.
  const auto before = snapshot();
  EXPECT_EQ(err("update_locataire", {{"form", f}}), "Le lot selectionne n'appartient pas au bailleur actif.");
  EXPECT_EQ(snapshot(), before);

  // Leaving the deleted lot for none is accepted.
  f["lot_id"] = nullptr;
  EXPECT_EQ(ok("update_locataire", {{"form", f}}), nullptr);
  EXPECT_EQ(count("locataire WHERE lot_id IS NULL AND id = " + std::to_string(id)), 1);
}

// An update replaces the whole record: fields left out of the form are not kept from the old row.
TEST_F(LocataireTest, UpdateOverwritesEveryFieldAndAudits) {
  const auto lot_id = add_lot(add_building("Les Tilleuls", owner), "A1", owner);
  Json f = form("Avant", lot_id);
  f["caf_fixe"] = 150.0;
  const auto id = ok("create_locataire", {{"form", f}}).get<std::int64_t>();
  // The date is moved far back because timestamps counted in seconds could be equal when creation
  // and update fall in the same second.
  sql("UPDATE locataire SET updated_at = '2000-01-01 00:00:00' WHERE id = ?1", id);

  // An absent lot and CAF amount clear both.
  Json changed = {{"id", id},         {"nom", "Après"},       {"adresse", ""},         {"codepostal", "75011"},
                  {"ville", "Paris"}, {"logement", "Studio"}, {"email", "a@b.fr"},     {"telephone", "06"},
                  {"loyer", 720.5},   {"charges", 0},         {"encours_initial", -10}};
  EXPECT_EQ(ok("update_locataire", {{"form", changed}}), nullptr);

  const auto list = ok("list_locataires");
  ASSERT_EQ(list.size(), 1u);
  // The old lot and the old CAF amount of 150.0 are gone, and the whole numbers 0 and -10 come
  // back as 0.0 and -10.0.
  EXPECT_EQ(list[0].dump(), R"({"id":)" + std::to_string(id) +
                                R"(,"nom":"Après","adresse":"","codepostal":"75011","ville":"Paris",)"
                                R"("logement":"Studio","lot_id":null,"email":"a@b.fr","telephone":"06","loyer":720.5,)"
                                R"("charges":0.0,"caf_fixe":null,"encours_initial":-10.0,"bailleur_id":null})");
  // The timestamps are text, but in this format the order of the text is the order in time.
  EXPECT_EQ(count("locataire WHERE updated_at > '2000-01-01 00:00:00'"), 1);
  // The audit label is the name after the change, not "Avant".
  EXPECT_EQ(
      count("audit_log WHERE action = 'UPDATE' AND entity_id = " + std::to_string(id) + " AND entity_label = 'Après'"),
      1);
}

// The tenant keeps its rent and charges by period: created with one from the
// earliest month; each change of the form replaces the periods from the month
// it names with the figure it changes (each period keeping the other one), a
// period equal to the one before it is merged, and the tenant's own figures
// are always those of its latest period. Each step builds on the one before.
TEST_F(LocataireTest, EachChangeOfRentOrChargesReplacesThePeriodsFromItsMonth) {
  const auto id = tenant("Durand");
  // Writes the periods as one string, "[month] rent charges; " for each, so that a step can state
  // the full expected history, order included.
  const auto periods = [&] {
    std::string text;
    for (const auto& p : ok("list_rent_periods", {{"locataireId", id}})) {
      text += "[" + p["from_month"].get<std::string>() + "] " + p["loyer"].dump() + " " + p["charges"].dump() + "; ";
    }
    return text;
  };
  // The first period has an empty month, meaning from the start. Its 650.0 and 40.0 are the
  // figures set by form().
  EXPECT_EQ(periods(), "[] 650.0 40.0; ");
  struct Step {
    const char* what;
    double loyer, charges;
    std::optional<std::string> depuis;
    std::string want;
  };
  // In the third step only the rent differs from the current 700/55. March starts as 720/40,
  // June's 700/40 becomes 720/40 and merges into it, and September's 700/55 becomes 720/55. In the
  // fourth step March becomes 650/40, equal to the first period, and disappears.
  for (const auto& step : std::vector<Step>{
           {"a raise from June", 700, 40, "2026-06", "[] 650.0 40.0; [2026-06] 700.0 40.0; "},
           {"charges from September", 700, 55, "2026-09",
            "[] 650.0 40.0; [2026-06] 700.0 40.0; [2026-09] 700.0 55.0; "},
           {"another rent from March: June merges, September keeps its charges", 720, 55, "2026-03",
            "[] 650.0 40.0; [2026-03] 720.0 40.0; [2026-09] 720.0 55.0; "},
           {"the first rent again from March: March merges into the first period", 650, 55, "2026-03",
            "[] 650.0 40.0; [2026-09] 650.0 55.0; "},
           {"both from a later month", 680.5, 60, "2027-01",
            "[] 650.0 40.0; [2026-09] 650.0 55.0; [2027-01] 680.5 60.0; "},
           {"the same figures from an earlier month move nothing", 680.5, 60, "2025-01",
            "[] 650.0 40.0; [2026-09] 650.0 55.0; [2027-01] 680.5 60.0; "},
       }) {
    SCOPED_TRACE(step.what);
    Json f = form("Durand");
    f["id"] = id;
    f["loyer"] = step.loyer;
    f["charges"] = step.charges;
    Json args = {{"form", f}};
    if (step.depuis) args["depuisMois"] = *step.depuis;
    // The form carries both figures each time, so the command has to find out which one changed by
    // comparing them with the tenant's current ones. The second step sends 700 again with 55, and
    // only the charges move.
    ok("update_locataire", args);
    EXPECT_EQ(periods(), step.want);
    // Index 0 is enough because "Durand" is the only tenant so far.
    const Json listed = ok("list_locataires")[0];
    EXPECT_EQ(listed["loyer"], step.loyer);
    EXPECT_EQ(listed["charges"], step.charges);
  }
  // Another owner's tenants are not listed.
  const auto foreign = foreign_tenant("Autre");
  // The answer for a foreign tenant is an empty list, not an error.
  EXPECT_EQ(ok("list_rent_periods", {{"locataireId", foreign}}), Json::array());
  // A null id asks for the periods of all the owner's tenants. The 3 are those left by the last
  // step.
  EXPECT_EQ(ok("list_rent_periods", {{"locataireId", nullptr}}).size(), 3U);
}

// A foreign, a deleted and an unknown id get the same refusal, so the message does not tell them
// apart.
TEST_F(LocataireTest, UpdateOfATenantThatIsNotTheOwnersLiveOneChangesNothing) {
  const auto foreign = foreign_tenant("Autre");
  const auto deleted = tenant("Parti");
  ok("delete_locataire", {{"id", deleted}});

  const auto before = snapshot();
  // The cast gives the three ids one type, without which the loop could not deduce the type of the
  // list.
  for (const std::int64_t id : {foreign, deleted, std::int64_t{987654}}) {
    SCOPED_TRACE(id);
    Json f = form("Pirate");
    f["id"] = id;
    EXPECT_EQ(err("update_locataire", {{"form", f}}), "Locataire introuvable pour le bailleur actif.");
  }
  // form() sets no id, and an update without one has its own message.
  EXPECT_EQ(err("update_locataire", {{"form", form("Sans id")}}), "ID manquant pour la mise à jour");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(LocataireTest, DeleteIsSoftWithOneTrashEntryAndOneAuditEntry) {
  const auto lot_id = add_lot(add_building("Les Tilleuls", owner), "A1", owner);
  const auto id = tenant("Durand", lot_id);
  // The lease is there to show that the deletion does not cascade to it.
  insert("INSERT INTO bail (locataire_id, owner_id) VALUES (?1, ?2)", id, owner);

  EXPECT_EQ(ok("delete_locataire", {{"id", id}}), nullptr);
  EXPECT_EQ(count("locataire WHERE id = " + std::to_string(id) + " AND deleted_at IS NOT NULL"), 1);
  // An entry with neither restored_at nor purged_at is still waiting in the trash.
  EXPECT_EQ(count("trash_entry WHERE entity_type = 'locataire' AND entity_id = " + std::to_string(id) +
                  " AND owner_id = " + std::to_string(owner) +
                  " AND reason = 'Suppression depuis Locataires' AND restored_at IS NULL AND purged_at IS NULL"),
            1);
  EXPECT_EQ(count("audit_log WHERE action = 'SOFT_DELETE' AND entity_type = 'locataire' AND entity_id = " +
                  std::to_string(id) + " AND entity_label = 'Durand'"),
            1);
  // The lease and the lot are left as they were.
  EXPECT_EQ(count("bail WHERE locataire_id = " + std::to_string(id)), 1);
  EXPECT_EQ(count("lot WHERE id = " + std::to_string(lot_id) + " AND statut = 'vacant' AND deleted_at IS NULL"), 1);

  // foreign_tenant() inserts its row while the list is being built, before the first pass, so the
  // snapshots inside the loop already include it.
  for (const std::int64_t again : {id, foreign_tenant("Autre"), std::int64_t{987654}}) {
    SCOPED_TRACE(again);
    const auto current = snapshot();
    EXPECT_EQ(err("delete_locataire", {{"id", again}}), "Locataire introuvable ou deja supprime.");
    EXPECT_EQ(snapshot(), current);
  }
  // The three refused deletions have added no entry to the one from the real deletion.
  EXPECT_EQ(count("trash_entry"), 1);
}

// The soft delete and its trash entry must succeed or fail together; otherwise a tenant could
// vanish from the list with nothing to restore it from.
TEST_F(LocataireTest, DeleteLeavesTheTenantLiveWhenItsTrashEntryCannotBeWritten) {
  const auto id = tenant("Durand");
  // A TEMP trigger belongs to this connection and is not stored in the database file. ABORT makes
  // the insert fail with the given text.
  sql("CREATE TEMP TRIGGER refuse_trash BEFORE INSERT ON trash_entry BEGIN SELECT RAISE(ABORT, 'corbeille pleine'); "
      "END");
  const auto before = snapshot();
  // The database's own message reaches the caller without a prefix.
  EXPECT_EQ(err("delete_locataire", {{"id", id}}), "corbeille pleine");
  // If the tenant had been marked deleted before the trash insert failed, that mark must have been
  // rolled back.
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(listed_names(), std::vector<std::string>{"Durand"});
}

TEST_F(LocataireTest, RestoredTenantComesBackWithItsLot) {
  const auto lot_id = add_lot(add_building("Les Tilleuls", owner), "A1", owner);
  const auto id = tenant("Durand", lot_id);
  ok("delete_locataire", {{"id", id}});
  // There is a single trash entry, so the query needs no filter. The restore command takes the id
  // of this entry, not that of the tenant.
  const auto trash_id = scalar<std::int64_t>("SELECT id FROM trash_entry");
  ok("restore_entity", {{"trashId", trash_id}});
  const auto list = ok("list_locataires");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["lot_id"], lot_id);
  // Once restored, the tenant counts as occupying the lot again.
  EXPECT_EQ(err("create_locataire", {{"form", form("Autre", lot_id)}}),
            "Le lot selectionne est deja occupe par un locataire actif.");
}

}  // namespace
}  // namespace fw::test
