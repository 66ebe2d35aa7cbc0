// The audit log's pages: a page of the older half, read from the oldest end,
// holds the same entries in the same order as the plain query, ties of
// timestamps included, and the total follows deletes and changes of owner or
// type.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace fw::test
