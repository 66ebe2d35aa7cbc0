// Owners and the active owner.

#include <gtest/gtest.h>

#include "services/owner_scope_service.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

// Covers the life of owners: the default one in a new database, creation and update through
// save_owner, switching, and listing. Commands run through the fixture, while direct SQL sets up
// states they would not leave, such as no owner at all or a setting that names none.
// resolve_active_owner is called on those states to see which owner it settles on and what it
// writes.
class OwnersTest : public AppFixture {};

TEST_F(OwnersTest, NewDatabaseHasTheDefaultOwnerActive) {
  EXPECT_EQ(
      ok("list_owners"),
      Json::parse(
          R"([{"id":1,"name":"Bailleur principal","legal_type":"particulier","email":"","phone":"","active":true}])"));
  EXPECT_EQ(ok("get_active_owner_id"), 1);
  EXPECT_EQ(count("owner_scope WHERE owner_id=1 AND user_key='local_user' AND role='admin'"), 1);
}

TEST_F(OwnersTest, ResolveRepairsMissingOrStaleSetting) {
  ok("save_owner", {{"form", owner_form("Second")}});  // id 2
  struct Case {
    std::optional<std::string> stored;
    std::int64_t want;
  };
  // Text with no leading number, or a number that names no owner, falls back to owner 1, while
  // "2abc" is read as 2. That case must stay last, because the check after the loop reads the
  // setting it leaves.
  for (const auto& c :
       std::vector<Case>{{std::nullopt, 1}, {"999", 1}, {"abc", 1}, {"", 1}, {"-4", 1}, {"2", 2}, {"2abc", 2}}) {
    SCOPED_TRACE(c.stored.value_or("<none>"));
    // Starts each round with no row, which keeps "no setting" distinct from an empty one.
    ASSERT_TRUE(db().exec("DELETE FROM app_config WHERE key='active_owner_id'"));
    if (c.stored) {
      ASSERT_TRUE(db().exec("INSERT INTO app_config (key, value) VALUES ('active_owner_id', ?1)", *c.stored));
    }
    EXPECT_EQ(resolve_active_owner(db()).value(), c.want);
  }
  // "2abc" resolves to owner 2 but is not a clean id for the page.
  EXPECT_TRUE(ok("get_active_owner_id").is_null());
}

TEST_F(OwnersTest, ResolveCreatesTheFirstOwnerWhenNoneExists) {
  ASSERT_TRUE(db().exec("DELETE FROM owner"));
  ASSERT_TRUE(db().exec("DELETE FROM app_config"));
  const auto id = resolve_active_owner(db()).value();
  EXPECT_EQ(count("owner WHERE name='Bailleur principal' AND legal_type='particulier' AND active=1"), 1);
  // Compared with the returned id, not with 1, so the test does not depend on which id the new row
  // gets.
  EXPECT_EQ(scalar<std::string>("SELECT value FROM app_config WHERE key='active_owner_id'"), std::to_string(id));
  EXPECT_EQ(count("owner_scope"), 1);
  // A second call must find the owner made by the first and write nothing more.
  const std::string after_first = snapshot();
  EXPECT_EQ(resolve_active_owner(db()).value(), id);
  EXPECT_EQ(snapshot(), after_first);
}

TEST_F(OwnersTest, TheFirstOwnerIsCreatedWholeOrNotAtAll) {
  ASSERT_TRUE(db().exec("DELETE FROM owner"));
  ASSERT_TRUE(db().exec("DELETE FROM app_config"));
  // Makes the insert into owner_scope fail, so anything written before it in the same creation has
  // to be rolled back.
  ASSERT_TRUE(db().exec(
      "CREATE TRIGGER refuse_scope BEFORE INSERT ON owner_scope BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  const std::string before = snapshot();
  EXPECT_EQ(err("list_immeubles"), "disk full");
  EXPECT_EQ(snapshot(), before);
  ASSERT_TRUE(db().exec("DROP TRIGGER refuse_scope"));
  // With the trigger gone the same command succeeds, and the failed attempt has left no extra
  // owner behind.
  EXPECT_EQ(ok("list_immeubles"), Json::array());
  EXPECT_EQ(count("owner"), 1);
}

TEST_F(OwnersTest, SaveCreatesUpdatesAndAudits) {
  const auto id = ok("save_owner", {{"form", owner_form("SCI B")}}).get<std::int64_t>();
  // The id in the form is what turns the save into an update; it must return the same id.
  auto update = owner_form("SCI B renamed", false);
  update["id"] = id;
  EXPECT_EQ(ok("save_owner", {{"form", update}}), id);
  EXPECT_EQ(count("owner WHERE name='SCI B renamed' AND active=0"), 1);
  // Creation and update are both logged as UPSERT, hence two entries.
  EXPECT_EQ(count("audit_log WHERE action='UPSERT' AND entity_type='owner' AND entity_id=" + std::to_string(id)), 2);
  EXPECT_EQ(count("owner_scope WHERE owner_id=" + std::to_string(id)), 0);
}

TEST_F(OwnersTest, UnknownOwnerIsRefusedAndNothingChanges) {
  auto update = owner_form("Ghost");
  update["id"] = 999;
  const std::string before = snapshot();
  EXPECT_EQ(err("save_owner", {{"form", update}}), "Bailleur introuvable.");
  EXPECT_EQ(err("set_active_owner_id", {{"ownerId", 999}}), "Bailleur introuvable.");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(OwnersTest, SwitchingChangesTheActiveOwnerAndAudits) {
  const auto id = ok("save_owner", {{"form", owner_form("SCI C")}}).get<std::int64_t>();
  EXPECT_TRUE(ok("set_active_owner_id", {{"ownerId", id}}).is_null());
  EXPECT_EQ(ok("get_active_owner_id"), id);
  EXPECT_EQ(count("audit_log WHERE action='SWITCH' AND entity_type='owner_context' AND owner_id=" + std::to_string(id)),
            1);
}

TEST_F(OwnersTest, ListIsOrderedByNameWithoutCaseAndShowsInactive) {
  for (const char* name : {"Zoé", "bravo", "Zoe", "alpha", "Charlie"})
    ok("save_owner", {{"form", owner_form(name, false)}});
  // A stored value other than 0 and 1: 2 must be listed as false.
  ASSERT_TRUE(db().exec("UPDATE owner SET active=2 WHERE name='alpha'"));
  std::vector<std::string> names;
  for (const auto& owner : ok("list_owners")) {
    names.push_back(owner["name"]);
    if (owner["name"] == "alpha") {
      EXPECT_EQ(owner["active"], false);
    }
  }
  // Plain byte order would put every capital before "alpha". Zoe still precedes Zoé, because é
  // starts with a byte above that of e.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Bailleur principal", "bravo", "Charlie", "Zoe", "Zoé"}));
}

}  // namespace
}  // namespace fw::test
