#pragma once
// A second owner beside the active one, and tenant forms as the interface
// sends them.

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
    other_owner = add_owner("SCI Voisine");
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
