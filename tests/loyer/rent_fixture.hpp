#pragma once
// Two owners with plain-SQL buildings, lots and tenants, for the rent,
// expense, history and import tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/test_support.hpp"

namespace fw::test {

class RentFixture : public AppFixture {
 protected:
  static constexpr std::int64_t kOwner = 1;
  static constexpr std::int64_t kOtherOwner = 2;

  void SetUp() override {
    AppFixture::SetUp();
    // Opening the database made owner 1 and made it active.
    sql("INSERT INTO owner (id, name) VALUES (?1, 'Autre bailleur')", kOtherOwner);
    store("active_owner_id", std::to_string(kOwner));
    sql("INSERT INTO immeuble (id, nom, owner_id) VALUES (1, 'Tilleuls', ?1), (2, 'Ailleurs', ?2)", kOwner,
        kOtherOwner);
  }

  // A tenant on a lot of its own, as the tenants page would have made it.
  std::int64_t tenant(const std::string& nom, double loyer, double charges, double encours_initial,
                      std::int64_t owner = kOwner, std::optional<double> caf_fixe = std::nullopt) {
    const std::int64_t immeuble = owner == kOwner ? 1 : 2;
    const std::int64_t lot = insert("INSERT INTO lot (immeuble_id, reference_code, owner_id) VALUES (?1, ?2, ?3)",
                                    immeuble, "Lot " + nom, owner);
    return insert(
        "INSERT INTO locataire (nom, lot_id, loyer, charges, caf_fixe, encours_initial, owner_id) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        nom, lot, loyer, charges, caf_fixe, encours_initial, owner);
  }

  static Json loyer_form(std::int64_t locataire_id, const std::string& mois, double montant_locataire,
                         double montant_caf = 0) {
    return {{"locataire_id", locataire_id},
            {"mois", mois},
            {"montant_locataire", montant_locataire},
            {"montant_caf", montant_caf}};
  }

  static Json depense_form(std::int64_t locataire_id, const std::string& mois, const std::string& label,
                           double montant) {
    return {{"locataire_id", locataire_id}, {"mois", mois}, {"label", label}, {"montant", montant}};
  }

  void save_month(std::int64_t locataire_id, const std::string& mois, double montant_locataire,
                  double montant_caf = 0) {
    ok("upsert_loyer", {{"form", loyer_form(locataire_id, mois, montant_locataire, montant_caf)}});
  }

  // The stored row of (tenant, month) as list_loyers gives it; null when none.
  Json month(std::int64_t locataire_id, const std::string& mois) {
    const Json rows = ok("list_loyers", {{"locataireId", locataire_id}, {"mois", mois}});
    return rows.empty() ? Json() : rows[0];
  }
};

}  // namespace fw::test
