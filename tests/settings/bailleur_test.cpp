// The landlord identity: one row per owner, always answered as a full record.

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace fw::test {
namespace {

// These tests drive the landlord commands through the fixture and then look at the table behind
// them. A save goes in as a JSON record and get_bailleur reads it back, while count, scalar and
// audits check which row was really written and what was logged. The active owner decides the row,
// so the tests change owner or send misleading ids to show that the id inside the record has no
// say. Refused input is judged by comparing snapshots taken before and after.
class SettingsBailleurTest : public AppFixture {
 protected:
  // The address keeps its outer blanks and the siret is plain words on purpose: a save that
  // trimmed or validated either would no longer match what the tests read back.
  static Json record(std::int64_t id, const std::string& nom, const std::string& email = "") {
    return {{"id", id},
            {"nom", nom},
            {"societe", "SCI Tilleuls"},
            {"adresse", " 3 rue Haute "},
            {"codepostal", "06000"},
            {"ville", "Nice"},
            {"siret", "not checked"},
            {"email", email},
            {"telephone", ""},
            {"signature_path", "/tmp/sig.png"}};
  }
  // Counts only rows that match in every column, so an entry with an entity id or with details
  // would be missed and the expected total would fail.
  std::int64_t audits() {
    return count(
        "audit_log WHERE action = 'UPDATE' AND entity_type = 'bailleur' AND entity_id IS NULL "
        "AND entity_label = 'Bailleur' AND details = ''");
  }
};

TEST_F(SettingsBailleurTest, BlankRecordThenOneRowPerOwnerWithAnAuditEachSave) {
  const Json blank = ok("get_bailleur");
  // Comparing the dumped text pins the field order and the id of 0 that stands for no row yet.
  EXPECT_EQ(blank.dump(),
            R"({"id":0,"nom":"","societe":"","adresse":"","codepostal":"","ville":"","siret":"","email":"",)"
            R"("telephone":"","signature_path":""})");

  EXPECT_TRUE(ok("save_bailleur", {{"bailleur", record(0, "Mme Durand", "d@x.fr")}}).is_null());
  EXPECT_EQ(count("bailleur"), 1);
  EXPECT_EQ(audits(), 1);
  Json first = ok("get_bailleur");
  // The id is given at the first save. It is kept to prove that the next save lands on the same
  // row.
  const std::int64_t id = first["id"];
  EXPECT_GT(id, 0);
  EXPECT_EQ(first["nom"], "Mme Durand");
  EXPECT_EQ(first["adresse"], " 3 rue Haute ");  // stored as typed
  EXPECT_EQ(first["codepostal"], "06000");

  // A later save updates the same row, whatever id the record carries.
  ok("save_bailleur", {{"bailleur", record(id + 40, "M. Durand")}});
  EXPECT_EQ(count("bailleur"), 1);
  EXPECT_EQ(audits(), 2);
  Json second = ok("get_bailleur");
  EXPECT_EQ(second["id"], id);
  EXPECT_EQ(second["nom"], "M. Durand");
  EXPECT_EQ(second["email"], "");
}

TEST_F(SettingsBailleurTest, EachOwnerSeesAndWritesOnlyItsOwnRow) {
  ok("save_bailleur", {{"bailleur", record(0, "Premier")}});
  // Taken while the first owner is still active, since get_bailleur answers for the active owner
  // only.
  const std::int64_t first_row = ok("get_bailleur")["id"];
  const std::int64_t other = ok("save_owner", {{"form", owner_form("SCI B")}});
  ok("set_active_owner_id", {{"ownerId", other}});

  // The table already holds a row here, but it belongs to the first owner, so the new one still
  // gets the blank record.
  EXPECT_EQ(ok("get_bailleur")["id"], 0);
  // The other owner's row id in the record must not lead to that row.
  ok("save_bailleur", {{"bailleur", record(first_row, "Second")}});
  // Two rows prove an insert. Had the save followed first_row, there would be one row and its name
  // would now be Second.
  EXPECT_EQ(count("bailleur"), 2);
  EXPECT_EQ(scalar<std::string>("SELECT nom FROM bailleur WHERE id = " + std::to_string(first_row)), "Premier");
  EXPECT_EQ(ok("get_bailleur")["nom"], "Second");
  EXPECT_EQ(count("bailleur WHERE owner_id = " + std::to_string(other)), 1);
}

TEST_F(SettingsBailleurTest, NullColumnsComeBackAsEmptyTexts) {
  const auto owner = ok("get_active_owner_id").get<std::int64_t>();
  // Written straight to the table because save_bailleur refuses a null text, as the next test
  // shows with ville.
  ASSERT_TRUE(
      db().exec("INSERT INTO bailleur (owner_id, nom, societe, adresse, codepostal, ville, siret, email, "
                "telephone, signature_path) VALUES (?1, 'N', 'S', NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
                owner));
  const Json got = ok("get_bailleur");
  for (const char* key : {"adresse", "codepostal", "ville", "siret", "email", "telephone", "signature_path"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(got[key], "");
  }
  EXPECT_EQ(got["nom"], "N");
}

TEST_F(SettingsBailleurTest, IllFormedRecordsAreRefusedAndChangeNothing) {
  ok("save_bailleur", {{"bailleur", record(0, "Avant")}});
  Json without_id = record(0, "X");
  without_id.erase("id");
  Json null_text = record(0, "X");
  null_text["ville"] = nullptr;
  Json fractional_id = record(0, "X");
  fractional_id["id"] = 1.5;
  struct Case {
    Json bailleur;
    std::string want;
  };
  // Each case breaks one rule: a missing field, a null text, a fractional id, and an array of nine
  // values where ten are needed. The messages are compared whole.
  const std::vector<Case> cases = {
      {without_id, "invalid args `bailleur` for command `save_bailleur`: missing field `id`"},
      {null_text, "invalid args `bailleur` for command `save_bailleur`: invalid type: null, expected a string"},
      {fractional_id,
       "invalid args `bailleur` for command `save_bailleur`: invalid type: floating point `1.5`, "
       "expected i64"},
      {Json::array({0, "a", "b", "c", "d", "e", "f", "g", "h"}),
       "invalid args `bailleur` for command `save_bailleur`: invalid length 9, expected struct Bailleur with 10 "
       "elements"},
  };
  // Taken after the valid save, so the comparison also covers the existing row that a half-applied
  // record could have damaged.
  const std::string before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(err("save_bailleur", {{"bailleur", c.bailleur}}), c.want);
  }
  EXPECT_EQ(snapshot(), before);

  // The array form in field order is accepted.
  ok("save_bailleur", {{"bailleur", Json::array({0, "Tableau", "", "", "", "", "", "", "", ""})}});
  // The name is the second element of the array, right after the id, so reading it back shows that
  // values are matched by position.
  EXPECT_EQ(ok("get_bailleur")["nom"], "Tableau");
}

}  // namespace
}  // namespace fw::test
