// Owner resolution repairs a setting that is really absent or stale, never one
// that could not be read.

#include <gtest/gtest.h>

#include <cstring>

#include "services/owner_scope_service.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

// Refuses every read of app_config.value, as a failing disk or a damaged page would.
int deny_setting_reads(void*, int action, const char* table, const char* column, const char*, const char*) {
  // SQLite calls this for other actions too, where table or column may be null, so both are tested
  // before strcmp.
  if (action == SQLITE_READ && table && column && std::strcmp(table, "app_config") == 0 &&
      std::strcmp(column, "value") == 0) {
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

class OwnerResolutionTest : public AppFixture {};

TEST_F(OwnerResolutionTest, AFailedReadOfTheSettingRepairsNothing) {
  const auto second = ok("save_owner", {{"form", owner_form("SCI Voisine")}}).get<std::int64_t>();
  // The setting names the second owner, so a mistaken repair would show as a switch back to owner
  // 1.
  ok("set_active_owner_id", {{"ownerId", second}});
  const std::string before = snapshot();

  sqlite3_set_authorizer(db().handle(), deny_setting_reads, nullptr);
  const auto resolved = resolve_active_owner(db());
  const auto page_answer = call("get_active_owner_id");
  const auto list = call("list_immeubles");
  // Lifted before any check: an ASSERT that returned early would leave the refusal in place, and
  // snapshot() could be refused as well.
  sqlite3_set_authorizer(db().handle(), nullptr, nullptr);

  ASSERT_FALSE(resolved);
  // SQLite's own message for a denied column contains this word, which shows that its error was
  // passed on.
  EXPECT_NE(resolved.error().find("prohibited"), std::string::npos) << resolved.error();
  EXPECT_FALSE(page_answer) << "a failed read is not \"no setting\"";
  EXPECT_FALSE(list);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(resolve_active_owner(db()).value(), second);
}

TEST_F(OwnerResolutionTest, AnAbsentOrStaleSettingIsRepaired) {
  const auto second = ok("save_owner", {{"form", owner_form("SCI Voisine")}}).get<std::int64_t>();
  struct Case {
    const char* stored_sql;
    std::int64_t want;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"DELETE FROM app_config WHERE key = 'active_owner_id'", 1},
           {"UPDATE app_config SET value = '77' WHERE key = 'active_owner_id'", 1},
       }) {
    SCOPED_TRACE(c.stored_sql);
    // Sets the second owner again for each case, so that ending on owner 1 proves a repair.
    ok("set_active_owner_id", {{"ownerId", second}});
    sql(c.stored_sql);
    EXPECT_EQ(resolve_active_owner(db()).value(), c.want);
    // The repair must be stored, not only returned, and must pick an existing owner instead of
    // adding a third.
    EXPECT_EQ(stored("active_owner_id"), std::to_string(c.want));
    EXPECT_EQ(count("owner"), 2);
  }
}

}  // namespace
}  // namespace fw::test
