// The audit log's pages: a page of the older half, read from the oldest end,
// holds the same entries in the same order as the plain query, ties of
// timestamps included, and the total follows deletes and changes of owner or
// type, also when it was kept from an earlier call: after every kind of write
// to the log, on this connection or another, committed or rolled back.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/audit.hpp"
#include "db/database.hpp"
#include "services/audit_service.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

class AuditPagingTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    sql("DELETE FROM audit_log");
    ASSERT_EQ(add_owner("Seconde"), 2);
    // 230 entries of owner 1 on two types, equal timestamps in runs of three
    // (the id breaks the tie), and 40 of owner 2.
    for (int i = 0; i < 270; ++i) {
      sql("INSERT INTO audit_log (timestamp, owner_id, action, entity_type, entity_label) "
          "VALUES (datetime('2024-01-01', '+' || ?1 || ' minutes'), ?2, 'UPDATE', ?3, ?4)",
          i / 3, std::int64_t{i < 230 ? 1 : 2}, i % 4 == 0 ? "lot" : "locataire", "E" + std::to_string(i));
    }
  }

  // The page as the plain query gives it.
  std::vector<std::string> expected(const std::string& type, int limit, int offset) {
    const std::string filter = type.empty() ? "" : " AND entity_type = '" + type + "'";
    auto rows = db().query_all<std::string>("SELECT entity_label FROM audit_log WHERE owner_id = 1" + filter +
                                                " ORDER BY timestamp DESC, id DESC LIMIT ?1 OFFSET ?2",
                                            limit, offset);
    EXPECT_TRUE(rows.has_value());
    return rows.value_or(std::vector<std::string>{});
  }

  std::int64_t plain_total(const std::string& type) {
    const std::string filter = type.empty() ? "" : " AND entity_type = '" + type + "'";
    return scalar<std::int64_t>("SELECT COUNT(*) FROM audit_log WHERE owner_id = 1" + filter);
  }

  std::int64_t plain_total(std::int64_t owner, const std::string& type) {
    return scalar<std::int64_t>("SELECT COUNT(*) FROM audit_log WHERE owner_id = " + std::to_string(owner) +
                                (type.empty() ? "" : " AND entity_type = '" + type + "'"));
  }

  // Each owner's totals, per type, against a count of the rows; each asked
  // twice, the second answer coming from the kept total.
  void expect_exact_totals(const std::string& step) {
    for (std::int64_t owner : {2, 1}) {
      ok("set_active_owner_id", {{"ownerId", owner}});
      for (std::string type : {"", "lot", "locataire", "dataset_demo"}) {
        SCOPED_TRACE(step + ", owner " + std::to_string(owner) + ", type '" + type + "'");
        Json args = {{"limit", 5}};
        if (!type.empty()) args["entityType"] = type;
        for (int call = 0; call < 2; ++call) EXPECT_EQ(ok("get_audit_log", args)["total"], plain_total(owner, type));
      }
    }
  }

  std::int64_t direct_total() {
    auto page = get_audit_log(*state, 5, 0, std::nullopt);
    EXPECT_TRUE(page.has_value()) << (page ? "" : page.error());
    return page ? page->total : -1;
  }

  void check_pages(const std::string& type) {
    const std::int64_t total = plain_total(type);
    for (int offset : {0, 1, 49, 100, 101, 150, 170, 200, 229, 230, 500}) {
      SCOPED_TRACE(type + " offset " + std::to_string(offset));
      Json args = {{"limit", 25}, {"offset", offset}};
      if (!type.empty()) args["entityType"] = type;
      const auto page = ok("get_audit_log", args);
      EXPECT_EQ(page["total"], total);
      std::vector<std::string> labels;
      for (const auto& entry : page["entries"]) labels.push_back(entry["entity_label"]);
      EXPECT_EQ(labels, expected(type, 25, offset));
    }
  }
};

TEST_F(AuditPagingTest, PagesAndTotalsMatchThePlainQuery) {
  check_pages("");
  check_pages("lot");
  check_pages("locataire");
}

TEST_F(AuditPagingTest, TotalsFollowDeletesAndChangesOfOwnerOrType) {
  sql("DELETE FROM audit_log WHERE id IN (SELECT id FROM audit_log WHERE owner_id = 1 LIMIT 17)");
  sql("UPDATE audit_log SET owner_id = 1 WHERE id IN (SELECT id FROM audit_log WHERE owner_id = 2 LIMIT 5)");
  sql("UPDATE audit_log SET entity_type = 'lot' WHERE id IN "
      "(SELECT id FROM audit_log WHERE entity_type = 'locataire' LIMIT 9)");
  sql("UPDATE audit_log SET owner_id = NULL WHERE id IN (SELECT id FROM audit_log WHERE owner_id = 1 LIMIT 3)");
  check_pages("");
  check_pages("lot");
  sql("UPDATE audit_log SET owner_id = 1 WHERE owner_id IS NULL");
  check_pages("locataire");
}

TEST_F(AuditPagingTest, KeptTotalsStayExactAfterEveryWriteToTheLog) {
  struct Step {
    std::string name;
    std::function<void()> write;
  };
  const std::vector<Step> steps = {
      {"appended entry", [&] { log_audit(db(), "UPDATE", "lot", 1, "Ajout", ""); }},
      {"entry of the other owner",
       [&] { sql("INSERT INTO audit_log (owner_id, action, entity_type) VALUES (2, 'UPDATE', 'locataire')"); }},
      {"oldest deleted", [&] { sql("DELETE FROM audit_log WHERE id = (SELECT MIN(id) FROM audit_log)"); }},
      {"newest deleted", [&] { sql("DELETE FROM audit_log WHERE id = (SELECT MAX(id) FROM audit_log)"); }},
      {"id of the deleted newest taken again", [&] { log_audit(db(), "UPDATE", "lot", 1, "Reprise", ""); }},
      {"gap filled below the newest",
       [&] {
         sql("DELETE FROM audit_log WHERE id = 100");
         expect_exact_totals("gap made");
         sql("INSERT INTO audit_log (id, owner_id, action, entity_type) VALUES (100, 1, 'UPDATE', 'lot')");
       }},
      {"entry replaced",
       [&] { sql("INSERT OR REPLACE INTO audit_log (id, owner_id, action, entity_type) VALUES (50, 2, 'X', 'lot')"); }},
      {"owner and type changed",
       [&] {
         sql("UPDATE audit_log SET owner_id = 2 WHERE id IN (SELECT id FROM audit_log WHERE owner_id = 1 LIMIT 7)");
         sql("UPDATE audit_log SET entity_type = 'locataire' WHERE id IN "
             "(SELECT id FROM audit_log WHERE entity_type = 'lot' LIMIT 4)");
       }},
      {"demo data set written", [&] { ok("seed_demo_data"); }},
      {"demo data set removed", [&] { ok("clean_demo_data"); }},
      {"log emptied", [&] { sql("DELETE FROM audit_log"); }},
      {"log filled again",
       [&] {
         for (int i = 0; i < 30; ++i) log_audit(db(), "UPDATE", i % 2 ? "lot" : "locataire", i, "Nouvelle", "");
       }},
  };
  expect_exact_totals("start");
  for (const auto& step : steps) {
    step.write();
    expect_exact_totals(step.name);
  }
}

TEST_F(AuditPagingTest, AnOwnersKeptTotalDoesNotOutliveTheOwner) {
  ok("set_active_owner_id", {{"ownerId", 2}});
  ASSERT_EQ(ok("get_audit_log", {{"limit", 5}})["total"], plain_total(2, ""));
  ok("set_active_owner_id", {{"ownerId", 1}});
  // The deletion empties the entries' owner through the foreign key.
  sql("DELETE FROM owner WHERE id = 2");
  ASSERT_EQ(count("audit_log WHERE owner_id = 2"), 0);
  sql("INSERT INTO owner (id, name) VALUES (2, 'Seconde')");
  ok("set_active_owner_id", {{"ownerId", 2}});
  EXPECT_EQ(ok("get_audit_log", {{"limit", 5}})["total"], plain_total(2, ""));
}

TEST_F(AuditPagingTest, ATotalCountedInsideARolledBackTransactionIsNotKept) {
  const std::int64_t before = direct_total();
  for (const char* write : {"INSERT INTO audit_log (owner_id, action, entity_type) VALUES (1, 'UPDATE', 'lot')",
                            "DELETE FROM audit_log WHERE owner_id = 1 AND id > 200"}) {
    SCOPED_TRACE(write);
    {
      auto tx = db().begin_immediate();
      ASSERT_TRUE(tx.has_value());
      sql(write);
      EXPECT_EQ(direct_total(), plain_total(1, ""));
      EXPECT_NE(direct_total(), before);
    }  // rolled back
    EXPECT_EQ(direct_total(), before);
    EXPECT_EQ(direct_total(), plain_total(1, ""));
  }
}

TEST_F(AuditPagingTest, WritesOfAnotherConnectionAreSeen) {
  expect_exact_totals("start");
  auto other = db::open_database(dir / "fenwara.db");
  ASSERT_TRUE(other.has_value()) << other.error();
  for (const char* write : {"INSERT INTO audit_log (owner_id, action, entity_type) VALUES (1, 'UPDATE', 'lot')",
                            "DELETE FROM audit_log WHERE id = 3", "UPDATE audit_log SET owner_id = 2 WHERE id = 4"}) {
    ASSERT_TRUE(other->exec(write).has_value()) << write;
    expect_exact_totals(std::string("other connection: ") + write);
  }
}

// The program's connection replaced by a new one, after the old one's totals
// were kept and the new one wrote.
TEST_F(AuditPagingTest, ANewConnectionCountsAnew) {
  EXPECT_EQ(direct_total(), plain_total(1, ""));
  auto fresh = db::open_database(dir / "fenwara.db");
  ASSERT_TRUE(fresh.has_value()) << fresh.error();
  ASSERT_TRUE(fresh->exec("DELETE FROM audit_log WHERE id = 5").has_value());
  state->connection = std::move(*fresh);
  EXPECT_EQ(direct_total(), plain_total(1, ""));
  sql("DELETE FROM audit_log WHERE id = 6");
  expect_exact_totals("new connection");
}

// A log written while the counts were not kept, or with a count table gone
// stale, is counted exactly when the file is next opened on a new schema.
TEST_F(AuditPagingTest, ALogWrittenWithoutTheCountsIsCountedWhenOpened) {
  struct Case {
    bool keep_stale_table;
    std::string emptied_type;  // all of owner 2's entries of this type go
  };
  for (const auto& c : {Case{true, "lot"}, Case{false, "locataire"}}) {
    SCOPED_TRACE(c.keep_stale_table ? "stale count table" : "no count table");
    for (const char* trigger : {"insert", "delete", "update"}) {
      sql(std::string("DROP TRIGGER audit_log_count_") + trigger);
    }
    if (!c.keep_stale_table) sql("DROP TABLE audit_log_count");
    ASSERT_GT(count("audit_log WHERE owner_id = 2 AND entity_type = '" + c.emptied_type + "'"), 0);
    sql("DELETE FROM audit_log WHERE owner_id = 2 AND entity_type = ?1", c.emptied_type);
    sql("UPDATE audit_log SET entity_type = 'bail' WHERE id IN (SELECT id FROM audit_log WHERE owner_id = 1 LIMIT 11)");
    sql("INSERT INTO audit_log (owner_id, action, entity_type) VALUES (1, 'UPDATE', 'lot'), (2, 'UPDATE', 'travaux')");
    sql("PRAGMA user_version = 0");
    auto reopened = db::open_database(dir / "fenwara.db");
    ASSERT_TRUE(reopened.has_value()) << reopened.error();
    state->connection = std::move(*reopened);
    EXPECT_EQ(count("audit_log_count WHERE n <= 0"), 0);
    expect_exact_totals("reopened");
    for (const char* type : {"bail", "travaux"}) {
      for (std::int64_t owner : {1, 2}) {
        ok("set_active_owner_id", {{"ownerId", owner}});
        EXPECT_EQ(ok("get_audit_log", {{"entityType", type}})["total"], plain_total(owner, type)) << type;
      }
    }
    // The triggers are back.
    log_audit(db(), "UPDATE", "travaux", 1, "Après", "");
    expect_exact_totals("written after reopening");
  }
}

}  // namespace
}  // namespace fw::test
