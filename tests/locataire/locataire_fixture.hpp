#pragma once
// Owners, buildings and lots made with plain SQL, and tenant forms as the
// interface sends them.

#include <cstdint>
#include <optional>
#include <string>

#include "services/owner_scope_service.hpp"
#include "support/test_support.hpp"

namespace fw::test {

class TenantFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    auto resolved = resolve_active_owner(db());
    ASSERT_TRUE(resolved.has_value()) << resolved.error();
    owner = *resolved;
    other_owner = insert("INSERT INTO owner (name) VALUES ('SCI Voisine')");
  }

  template <class... Args>
  std::int64_t insert(const std::string& sql, const Args&... args) {
    auto done = db().exec(sql, args...);
    EXPECT_TRUE(done.has_value()) << sql << ": " << (done ? "" : done.error());
    return db().last_insert_rowid();
  }
  template <class... Args>
  void sql(const std::string& text, const Args&... args) {
    auto done = db().exec(text, args...);
    ASSERT_TRUE(done.has_value()) << text << ": " << (done ? "" : done.error());
  }

  std::int64_t building(const std::string& nom, std::int64_t of) {
    return insert("INSERT INTO immeuble (nom, owner_id) VALUES (?1, ?2)", nom, of);
  }
  std::int64_t lot(std::int64_t immeuble_id, const std::string& reference, std::int64_t of, bool deleted = false) {
    return insert(
        "INSERT INTO lot (immeuble_id, reference_code, owner_id, deleted_at) "
        "VALUES (?1, ?2, ?3, CASE WHEN ?4 THEN CURRENT_TIMESTAMP END)",
        immeuble_id, reference, of, deleted);
  }

  static Json form(const std::string& nom, std::optional<std::int64_t> lot_id = std::nullopt) {
    Json f = {{"nom", nom},
              {"adresse", "3 rue des Lilas"},
              {"codepostal", "69003"},
              {"ville", "Lyon"},
              {"logement", ""},
              {"lot_id", nullptr},
              {"email", ""},
              {"telephone", ""},
              {"loyer", 650.0},
              {"charges", 40.0},
              {"caf_fixe", nullptr},
              {"encours_initial", 0.0}};
    if (lot_id) f["lot_id"] = *lot_id;
    return f;
  }
  // Creates a tenant of the active owner through the command and returns its id.
  std::int64_t tenant(const std::string& nom, std::optional<std::int64_t> lot_id = std::nullopt) {
    return ok("create_locataire", {{"form", form(nom, lot_id)}}).get<std::int64_t>();
  }
  // A tenant of another owner, or a deleted one, is only reachable with SQL.
  std::int64_t foreign_tenant(const std::string& nom, std::optional<std::int64_t> lot_id = std::nullopt) {
    return insert("INSERT INTO locataire (nom, lot_id, owner_id) VALUES (?1, ?2, ?3)", nom, lot_id, other_owner);
  }

  std::int64_t owner = 0;
  std::int64_t other_owner = 0;
};

}  // namespace fw::test
