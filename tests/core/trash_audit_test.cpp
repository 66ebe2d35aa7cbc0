// Soft deletion, the trash and the audit journal.

#include <gtest/gtest.h>

#include "services/audit_service.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

// Fixture with one building, two lots and a tenant in lot 1. Lot 2 stays empty, so the tests can
// delete and restore it without meeting the rule on occupied lots. The tests send commands through
// ok() and err(), then look at the tables directly.
class TrashTest : public AppFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because the inserts need its database and owner 1. Then
    // building, lots and tenant follow in the order in which they refer to each other.
    AppFixture::SetUp();
    ASSERT_TRUE(db().exec("INSERT INTO immeuble (id, nom, owner_id) VALUES (1, 'Les Tilleuls', 1)"));
    ASSERT_TRUE(db().exec(
        "INSERT INTO lot (id, immeuble_id, reference_code, owner_id) VALUES (1, 1, 'A1', 1), (2, 1, 'A2', 1)"));
    ASSERT_TRUE(db().exec("INSERT INTO locataire (id, nom, lot_id, owner_id) VALUES (1, 'Martin', 1, 1)"));
  }
  // The newest entry has the highest id, so this must be read right after the deletion it is meant
  // for.
  std::int64_t last_trash_id() { return scalar<std::int64_t>("SELECT MAX(id) FROM trash_entry"); }
};

TEST_F(TrashTest, SoftDeleteMarksTheRowRecordsTheEntryAndAudits) {
  EXPECT_TRUE(ok("soft_delete_entity", {{"entityType", "locataire"}, {"entityId", 1}}).is_null());
  EXPECT_EQ(count("locataire WHERE id=1 AND deleted_at IS NOT NULL"), 1);
  const auto entries = ok("list_trash_entries");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["entity_type"], "locataire");
  EXPECT_EQ(entries[0]["entity_id"], 1);
  // The command was given no reason, which is stored as an empty text, while the entry's owner
  // stays null.
  EXPECT_TRUE(entries[0]["owner_id"].is_null());
  EXPECT_EQ(entries[0]["reason"], "");
  // The journal files the deletion under 'trash' and keeps the kind of row in the label.
  EXPECT_EQ(
      count(
          "audit_log WHERE action='SOFT_DELETE' AND entity_type='trash' AND entity_id=1 AND entity_label='locataire'"),
      1);
}

TEST_F(TrashTest, RefusalsChangeNothing) {
  struct Case {
    const char* command;
    Json args;
    std::string want_prefix;
  };
  // The type must match exactly: neither a capital letter nor a plural is accepted. The other
  // cases use ids that do not exist.
  const std::vector<Case> cases = {
      {"soft_delete_entity",
       {{"entityType", "Lot"}, {"entityId", 1}},
       "Type d'entite non supporte pour suppression logique."},
      {"soft_delete_entity",
       {{"entityType", "lots"}, {"entityId", 1}},
       "Type d'entite non supporte pour suppression logique."},
      {"soft_delete_entity", {{"entityType", "lot"}, {"entityId", 77}}, "Element introuvable"},
      {"restore_entity", {{"trashId", 555}}, "Entree de corbeille introuvable."},
      {"purge_trash_entry", {{"trashId", 555}}, "Entree de corbeille introuvable."},
  };
  // A single snapshot covers all the cases, so a change made by any of them shows in the
  // comparison after the loop.
  const std::string before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    // A prefix is enough here, as the text for an unknown element goes on with its type and id.
    EXPECT_TRUE(err(c.command, c.args).starts_with(c.want_prefix));
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(TrashTest, ARowAlreadyInTheTrashIsRefusedLikeAnUnknownOne) {
  ok("soft_delete_entity", {{"entityType", "lot"}, {"entityId", 2}});
  // Deleted by a page's own delete as well.
  ok("delete_locataire", {{"id", 1}});
  for (const auto& [type, id] : {std::pair{"lot", 2}, std::pair{"locataire", 1}}) {
    SCOPED_TRACE(type);
    const std::string before = snapshot();
    // The full text for the first pair is "Element introuvable : lot 2.".
    EXPECT_EQ(err("soft_delete_entity", {{"entityType", type}, {"entityId", id}}),
              std::string("Element introuvable : ") + type + " " + std::to_string(id) + ".");
    EXPECT_EQ(snapshot(), before);
  }
  // The page's own delete made an entry too, and the refused attempts made none. The lot's entry
  // came first, which is why it is restored below as the last id minus one.
  EXPECT_EQ(count("trash_entry"), 2);
  // Restored, it can go to the trash again.
  ok("restore_entity", {{"trashId", last_trash_id() - 1}});
  ok("soft_delete_entity", {{"entityType", "lot"}, {"entityId", 2}});
  // The first entry for the lot now has a restore time, so only the new one is still open.
  EXPECT_EQ(count("trash_entry WHERE entity_type='lot' AND restored_at IS NULL"), 1);
}

TEST_F(TrashTest, RestoreBringsTheRowBackAndKeepsTheEntryListed) {
  ok("soft_delete_entity", {{"entityType", "lot"}, {"entityId", 2}, {"reason", "test"}});
  const auto trash_id = last_trash_id();
  EXPECT_TRUE(ok("restore_entity", {{"trashId", trash_id}}).is_null());
  EXPECT_EQ(count("lot WHERE id=2 AND deleted_at IS NULL"), 1);
  EXPECT_EQ(count("trash_entry WHERE restored_at IS NOT NULL"), 1);
  // The list does not leave out restored entries; only a purge takes one away.
  EXPECT_EQ(ok("list_trash_entries").size(), 1u);
  // The journal records the id of the lot, 2, and not that of the trash entry.
  EXPECT_EQ(count("audit_log WHERE action='RESTORE' AND entity_id=2 AND entity_label='lot'"), 1);
}

TEST_F(TrashTest, PurgeRemovesTheEntryForGoodAndLeavesTheRowDeleted) {
  ok("soft_delete_entity", {{"entityType", "lot"}, {"entityId", 2}});
  const auto trash_id = last_trash_id();
  EXPECT_TRUE(ok("purge_trash_entry", {{"trashId", trash_id}}).is_null());
  EXPECT_TRUE(ok("list_trash_entries").empty());
  // A purge drops the entry alone. The lot keeps its deletion mark, and without an entry
  // restore_entity can no longer bring it back.
  EXPECT_EQ(count("lot WHERE id=2 AND deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(err("restore_entity", {{"trashId", trash_id}}), "Entree de corbeille introuvable.");
  // A purged id gets the same answer as one that never existed.
  EXPECT_EQ(err("purge_trash_entry", {{"trashId", trash_id}}), "Entree de corbeille introuvable.");
}

TEST_F(TrashTest, TenantIsNotRestoredOntoALotTakenMeanwhile) {
  ok("soft_delete_entity", {{"entityType", "locataire"}, {"entityId", 1}});
  const auto trash_id = last_trash_id();
  // The second tenant can take lot 1 because the first one is only marked as deleted and no longer
  // occupies it.
  ASSERT_TRUE(db().exec("INSERT INTO locataire (id, nom, lot_id, owner_id) VALUES (2, 'Durand', 1, 1)"));
  const std::string before = snapshot();
  EXPECT_EQ(err("restore_entity", {{"trashId", trash_id}}), "Le lot est deja occupe par un locataire actif.");
  EXPECT_EQ(snapshot(), before);
  // Once the lot is free again the tenant comes back.
  ASSERT_TRUE(db().exec("UPDATE locataire SET deleted_at=CURRENT_TIMESTAMP WHERE id=2"));
  // The refusal did not use up the entry: the same trash id works once the lot is free.
  EXPECT_TRUE(ok("restore_entity", {{"trashId", trash_id}}).is_null());
}

TEST_F(TrashTest, SoftDeleteIsOneTransaction) {
  // A trash table that refuses inserts makes the whole delete fail: the row stays live.
  ASSERT_TRUE(db().exec(
      "CREATE TRIGGER refuse_trash BEFORE INSERT ON trash_entry BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  // The trigger's text reaches the caller unchanged.
  EXPECT_EQ(err("soft_delete_entity", {{"entityType", "lot"}, {"entityId", 2}}), "disk full");
  // The mark on the lot and the trash entry stand or fall together. A lot marked without an entry
  // would be missing from the pages and from the trash alike.
  EXPECT_EQ(count("lot WHERE id=2 AND deleted_at IS NULL"), 1);
  EXPECT_EQ(count("audit_log WHERE action='SOFT_DELETE'"), 0);
}

class AuditTest : public AppFixture {
 protected:
  // Writes n entries straight to the journal with entity ids from 0 to n - 1, under the active
  // owner.
  void add_entries(int n, const char* type = "lot") {
    for (int i = 0; i < n; ++i) log_audit(db(), "UPDATE", type, i, "label", "");
  }
};

TEST_F(AuditTest, PagesNewestFirstWithClampedLimits) {
  // More than the largest page of 500, so that the upper limit shows: a limit of 1000 gives 500
  // entries, not 520.
  add_entries(520);
  struct Case {
    Json args;
    std::size_t want_size;
  };
  // Without arguments a page has 50 entries. Limits of 0 and -3 are raised to 1, an offset of -5
  // counts as 0, and an offset of 500 leaves 520 - 500 = 20. An offset past the end gives an empty
  // page, not an error.
  for (const auto& c : std::vector<Case>{{Json::object(), 50},
                                         {{{"limit", 0}}, 1},
                                         {{{"limit", -3}}, 1},
                                         {{{"limit", 1000}}, 500},
                                         {{{"limit", 10}, {"offset", -5}}, 10},
                                         {{{"limit", 50}, {"offset", 500}}, 20},
                                         {{{"offset", 9999}}, 0}}) {
    SCOPED_TRACE(c.args.dump());
    const auto page = ok("get_audit_log", c.args);
    EXPECT_EQ(page["entries"].size(), c.want_size);
    // The total counts the matching entries before paging, so it stays 520 even for the empty
    // page.
    EXPECT_EQ(page["total"], 520);
  }
  const auto first = ok("get_audit_log", {{"limit", 2}});
  // Same second: the higher id comes first.
  EXPECT_GT(first["entries"][0]["id"].get<std::int64_t>(), first["entries"][1]["id"].get<std::int64_t>());
}

TEST_F(AuditTest, FiltersByTypeLiterallyAndByActiveOwner) {
  add_entries(3, "lot");
  add_entries(2, "security");
  // The apostrophe would break a query that had the type pasted into its text.
  add_entries(1, "it's");
  EXPECT_EQ(ok("get_audit_log", {{"entityType", "security"}})["total"], 2);
  // An empty type means no filter: 3 + 2 + 1 = 6.
  EXPECT_EQ(ok("get_audit_log", {{"entityType", ""}})["total"], 6);
  EXPECT_EQ(ok("get_audit_log", {{"entityType", "it's"}})["total"], 1);
  const auto none = ok("get_audit_log", {{"entityType", "nothing"}});
  EXPECT_TRUE(none["entries"].empty());
  EXPECT_EQ(none["total"], 0);

  // The six entries above belong to the first owner and must drop out of the journal after the
  // switch.
  switch_to_other_owner();
  const auto page = ok("get_audit_log");
  EXPECT_EQ(page["total"], 1);  // the SWITCH entry, filed under the new owner
  EXPECT_EQ(page["entries"][0]["action"], "SWITCH");
}

TEST_F(AuditTest, EntryShapeAndNullEntityId) {
  log_audit(db(), "UPDATE", "bailleur", std::nullopt, "Bailleur", "");
  const auto entry = ok("get_audit_log")["entries"][0];
  std::vector<std::string> keys;
  // The keys are compared in order. The expected list is not alphabetical, so this also pins the
  // order in which the fields are written.
  for (const auto& [key, value] : entry.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "timestamp", "action", "entity_type", "entity_id", "entity_label",
                                            "details"}));
  // An entry without an entity keeps the field as null instead of leaving it out.
  EXPECT_TRUE(entry["entity_id"].is_null());
}

TEST_F(AuditTest, AFailingInsertNeverFailsTheCaller) {
  ASSERT_TRUE(
      db().exec("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'full'); END"));
  // The caller gets no error to handle here: the refused insert is dropped and the test simply
  // goes on.
  log_audit(db(), "UPDATE", "lot", 1, "x", "");
  // The trigger is still in place, and the command must answer with its usual null.
  EXPECT_TRUE(ok("set_active_owner_id", {{"ownerId", 1}}).is_null());
}

}  // namespace
}  // namespace fw::test
