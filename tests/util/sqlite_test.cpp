// The SQLite wrapper: transactions and savepoints that roll back unless
// committed, one statement per text, strict column reads.

#include "util/sqlite.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/test_support.hpp"

namespace fw::test {
namespace {

struct Item {
  std::int64_t id = 0;
  std::string name;
  std::optional<double> price;
};
FW_RECORD(Item, id, name, price)

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Database::open((dir / "test.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(opened) << opened.error();
    db = std::move(*opened);
    ASSERT_TRUE(db.exec("CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT, price REAL)"));
  }

  void add(std::int64_t id, const std::string& name) {
    ASSERT_TRUE(db.exec("INSERT INTO item (id, name) VALUES (?1, ?2)", id, name));
  }
  std::int64_t items() { return db.query_one<std::int64_t>("SELECT COUNT(*) FROM item").value_or(-1); }
  bool in_transaction() { return sqlite3_get_autocommit(db.handle()) == 0; }

  TempDir dir;
  Database db;
};

// Reads by position only, as a release build does, for the scope of a test.
class ColumnNamesUnchecked {
 public:
  ColumnNamesUnchecked() { check_column_names(false); }
  ~ColumnNamesUnchecked() { check_column_names(true); }
  ColumnNamesUnchecked(const ColumnNamesUnchecked&) = delete;
  ColumnNamesUnchecked& operator=(const ColumnNamesUnchecked&) = delete;
};

TEST_F(SqliteTest, ATransactionLeftWithoutCommitRollsBack) {
  {
    auto tx = db.begin_immediate();
    ASSERT_TRUE(tx);
    add(1, "a");
    EXPECT_EQ(items(), 1);
  }
  EXPECT_EQ(items(), 0);
  EXPECT_FALSE(in_transaction());

  {
    auto tx = db.begin_immediate();
    ASSERT_TRUE(tx);
    add(2, "b");
    ASSERT_TRUE(tx->commit());
    auto again = tx->commit();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "transaction already finished");
  }
  EXPECT_EQ(items(), 1);

  // A moved-from transaction rolls back once, through its new owner.
  {
    auto tx = db.begin_immediate();
    ASSERT_TRUE(tx);
    add(3, "c");
    Transaction moved = std::move(*tx);
  }
  EXPECT_EQ(items(), 1);
  // A second BEGIN inside a transaction is refused, the first one untouched.
  auto outer = db.begin_immediate();
  ASSERT_TRUE(outer);
  EXPECT_FALSE(db.begin_immediate());
  EXPECT_TRUE(in_transaction());
}

TEST_F(SqliteTest, ASavepointNestsInsideATransaction) {
  {
    auto tx = db.begin_immediate();
    ASSERT_TRUE(tx);
    add(1, "kept");
    {
      Savepoint inner(db, "inner");
      ASSERT_TRUE(inner.begin());
      add(2, "dropped");
      EXPECT_EQ(items(), 2);
    }  // not released: only its own rows go
    EXPECT_TRUE(in_transaction());
    EXPECT_EQ(items(), 1);
    {
      Savepoint inner(db, "inner");
      ASSERT_TRUE(inner.begin());
      add(3, "released");
      ASSERT_TRUE(inner.release());
    }
    EXPECT_TRUE(in_transaction());  // releasing does not end the caller's transaction
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(db.query_all<std::int64_t>("SELECT id FROM item ORDER BY id").value(), (std::vector<std::int64_t>{1, 3}));

  {
    auto tx = db.begin_immediate();
    ASSERT_TRUE(tx);
    Savepoint inner(db, "inner");
    ASSERT_TRUE(inner.begin());
    add(4, "released then rolled back");
    ASSERT_TRUE(inner.release());
  }  // the outer transaction rolls back what the savepoint released
  EXPECT_EQ(items(), 2);

  // Alone, a savepoint is a transaction of its own.
  {
    Savepoint alone(db, "alone");
    ASSERT_TRUE(alone.begin());
    EXPECT_TRUE(in_transaction());
    add(5, "alone");
    ASSERT_TRUE(alone.release());
  }
  EXPECT_FALSE(in_transaction());
  EXPECT_EQ(items(), 3);
}

TEST_F(SqliteTest, OneStatementPerText) {
  struct Case {
    const char* sql;
    bool accepted;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"INSERT INTO item (id, name) VALUES (10, 'x')", true},
           {"INSERT INTO item (id, name) VALUES (11, 'x');", true},
           {"INSERT INTO item (id, name) VALUES (12, 'x') ;\n\t ;; ", true},
           {"INSERT INTO item (id, name) VALUES (13, 'x'); DELETE FROM item", false},
           {"INSERT INTO item (id, name) VALUES (14, 'x');DROP TABLE item;", false},
           {"INSERT INTO item (id, name) VALUES (15, 'x'); x", false},
       }) {
    SCOPED_TRACE(c.sql);
    const auto before = items();
    auto done = db.exec(c.sql);
    EXPECT_EQ(done.has_value(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(items(), before + 1);
    } else {
      EXPECT_EQ(done.error(), "Multiple statements provided");
      EXPECT_EQ(items(), before);  // the first statement did not run either
    }
  }
  EXPECT_FALSE(db.prepare("   "));
  EXPECT_FALSE(db.prepare(""));
  EXPECT_FALSE(db.prepare("SELEC 1"));
  // A script is the one place where several statements run.
  ASSERT_TRUE(
      db.exec_script("INSERT INTO item (id, name) VALUES (20, 'a'); INSERT INTO item (id, name) VALUES (21, 'b');"));
  EXPECT_EQ(items(), 5);
}

TEST_F(SqliteTest, ColumnReadsAreStrict) {
  ASSERT_TRUE(db.exec(R"sql(INSERT INTO item (id, name, price) VALUES (1, 'a', 2.5), (2, NULL, 3), (3, 'c', 'cher'),
                                                          (4, 'd', NULL))sql"));
  auto read = [&](std::int64_t id) { return db.query_one<Item>("SELECT id, name, price FROM item WHERE id = ?1", id); };
  ASSERT_TRUE(read(1));
  EXPECT_EQ(read(1)->price, 2.5);
  EXPECT_EQ(read(2).error(), "Invalid column type Null at index: 1, name: name (expected Text)");
  EXPECT_EQ(read(3).error(), "Invalid column type Text at index: 2, name: price (expected Real)");
  ASSERT_TRUE(read(4));
  EXPECT_FALSE(read(4)->price);

  // An INTEGER reads as a real, never the other way round; text is never a number.
  EXPECT_EQ(db.query_one<double>("SELECT 3").value(), 3.0);
  EXPECT_EQ(db.query_one<std::int64_t>("SELECT 3.0").error(),
            "Invalid column type Real at index: 0, name: 3.0 (expected Integer)");
  EXPECT_FALSE(db.query_one<std::int64_t>("SELECT '3'"));
  EXPECT_FALSE(db.query_one<std::string>("SELECT 3"));
  EXPECT_FALSE(db.query_one<bool>("SELECT 'true'"));
  EXPECT_EQ(db.query_one<bool>("SELECT 2").value(), true);

  // No row is not a failure when a row may be missing.
  EXPECT_EQ(db.query_one<Item>("SELECT id, name, price FROM item WHERE id = 99").error(), "Élément introuvable.");
  auto none = db.query_optional<Item>("SELECT id, name, price FROM item WHERE id = 99");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_FALSE(db.query_optional<Item>("SELECT id, name, price FROM nowhere"));
}

TEST_F(SqliteTest, ARowHasOneColumnPerFieldOrItIsAnError) {
  add(1, "a");
  struct Case {
    std::string sql;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"SELECT id, name FROM item", "The query returns 2 columns where Item reads 3 columns"},
      {"SELECT id, name, price, 0 AS extra FROM item", "The query returns 4 columns where Item reads 3 columns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db.query_one<Item>(c.sql).error(), c.want);
    EXPECT_EQ(db.query_all<Item>(c.sql).error(), c.want);
    // Checked before the first row: a query that finds nothing fails alike.
    EXPECT_EQ(db.query_optional<Item>(c.sql + " WHERE id = 99").error(), c.want);
    EXPECT_EQ(db.query_all<Item>(c.sql + " WHERE id = 99").error(), c.want);
    auto stmt = db.prepare(c.sql);
    ASSERT_TRUE(stmt);
    ASSERT_TRUE(stmt->step().value_or(false));
    EXPECT_EQ(stmt->row().read_record<Item>().error(), c.want);
  }
  // So do a single value and a tuple.
  EXPECT_EQ(db.query_one<std::int64_t>("SELECT id, name FROM item").error(),
            "The query returns 2 columns where a single value reads 1 column");
  EXPECT_EQ((db.query_one<std::tuple<std::int64_t, std::string>>("SELECT id FROM item").error()),
            "The query returns 1 column where a tuple reads 2 columns");
  ASSERT_TRUE(db.query_one<Item>("SELECT id, name, price FROM item"));
  // Without names to compare, as a release build reads, the count still holds.
  ColumnNamesUnchecked release;
  EXPECT_EQ(db.query_one<Item>("SELECT id, name FROM item").error(),
            "The query returns 2 columns where Item reads 3 columns");
}

TEST_F(SqliteTest, ColumnNamesMatchTheFieldsWhereTheyAreChecked) {
  add(1, "a");
  // The tests check the names whatever the build, as a debug build does.
  ASSERT_TRUE(column_names_checked());
  struct Case {
    std::string sql;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"SELECT id, name AS nom, price FROM item", "Column 1 of the query is named nom where Item reads name"},
      {"SELECT id, name, COALESCE(price, 0) FROM item",
       "Column 2 of the query is named COALESCE(price, 0) where Item reads price"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db.query_one<Item>(c.sql).error(), c.want);
    EXPECT_EQ(db.query_optional<Item>(c.sql + " WHERE id = 99").error(), c.want);
    EXPECT_EQ(db.query_all<Item>(c.sql + " WHERE id = 99").error(), c.want);
  }
  // An alias gives an expression its field's name; the table's prefix is no part of a name.
  auto read = db.query_one<Item>("SELECT i.id, i.name, COALESCE(i.price, 0) AS price FROM item i");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->price, 0.0);

  // A release build reads by position only.
  ColumnNamesUnchecked release;
  read = db.query_one<Item>("SELECT id, name AS nom, COALESCE(price, 0) FROM item");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->name, "a");
}

}  // namespace
}  // namespace fw::test
