/*
 * Inserts rows straight into the test database, so a receipt test can set up exactly the state it
 * needs. A landlord and a tenant come first, then month, expense and receipt rows that refer to
 * the tenant by the id its insert returned. Rows that carry an owner take the active one unless
 * the test names another.
 */
#pragma once
// Landlords, tenants, rent rows and expense lines written with plain SQL, as
// the receipt commands find them.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "services/owner_scope_service.hpp"
#include "support/test_support.hpp"

namespace fw::test {

// The defaults agree with each other: 500 from the tenant plus 150 of CAF gives 650 received
// against 650 due, leaving 0. A test that changes one figure must change the others itself, as
// nothing here recomputes them.
struct MonthFigures {
  double montant_locataire = 500;
  double montant_caf = 150;
  std::optional<std::string> paiement_date = "2024-03-05";
  double total_depenses = 0;
  double total_du = 650;  // paid in full: a quittance
  double total_percu = 650;
  double reste_a_charge = 0;
  double encours_cumule = 150;
};

class ReceiptFixture : public AppFixture {
 protected:
  // EXPECT records the failure without returning, so a missing owner yields 0 and the test runs
  // on, marked as failed.
  std::int64_t active_owner() {
    auto owner = resolve_active_owner(db());
    EXPECT_TRUE(owner.has_value());
    return owner.value_or(0);
  }

  void add_bailleur(const std::string& signature_path = "", std::optional<std::int64_t> owner = std::nullopt,
                    const std::string& societe = "SCI Les Tilleuls") {
    // value_or evaluates its argument first, so an active owner must exist even when the caller
    // passes one. The same holds for the other helpers below that take an owner.
    sql(R"sql(
      INSERT INTO bailleur (owner_id, nom, societe, adresse, codepostal, ville, siret, signature_path)
      VALUES (?1, 'Jean Dupré', ?2, '3 rue des Écoles', '75005', 'Paris', '123 456 789 00012', ?3))sql",
        owner.value_or(active_owner()), societe, signature_path);
  }

  std::int64_t add_tenant(const std::string& nom, const std::string& email = "zoe@example.test",
                          std::optional<std::int64_t> owner = std::nullopt,
                          const std::string& logement = "Appartement 3B") {
    // The binding order differs from the parameter order: logement is ?2 and email is ?3.
    return insert(R"sql(
      INSERT INTO locataire (nom, adresse, codepostal, ville, logement, email, loyer, charges, owner_id)
      VALUES (?1, '12 avenue Foch', '69006', 'Lyon', ?2, ?3, 650, 50, ?4))sql",
                  nom, logement, email, owner.value_or(active_owner()));
  }

  void add_month(std::int64_t tenant, const std::string& mois, const MonthFigures& f = {},
                 std::optional<std::int64_t> owner = std::nullopt) {
    sql(R"sql(
      INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, paiement_date, total_depenses,
                                 total_du, total_percu, reste_a_charge, encours_cumule, owner_id)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11))sql",
        tenant, mois, f.montant_locataire, f.montant_caf, f.paiement_date, f.total_depenses, f.total_du, f.total_percu,
        f.reste_a_charge, f.encours_cumule, owner.value_or(active_owner()));
  }

  void add_expense(std::int64_t tenant, const std::string& mois, const std::string& label, double montant) {
    // This insert does not touch total_depenses, so a test that needs both passes the sum to
    // add_month.
    sql("INSERT INTO depense (locataire_id, mois, label, montant) VALUES (?1, ?2, ?3, ?4)", tenant, mois, label,
        montant);
  }

  // A receipt row in the given state whose PDF file exists (or not, when `path` is none).
  std::int64_t add_receipt(std::int64_t tenant, const std::string& mois, std::int64_t etat,
                           const std::optional<std::filesystem::path>& path,
                           std::optional<std::int64_t> owner = std::nullopt) {
    std::optional<std::string> stored;
    // The folder must exist before the stream opens. The temporary stream closes at the end of its
    // statement, so the file is complete before the row that names it.
    if (path) {
      std::filesystem::create_directories(path->parent_path());
      std::ofstream(*path) << "%PDF-1.4 receipt " << mois;
      stored = path->string();
    }
    return insert(R"sql(
      INSERT INTO quittance (locataire_id, mois, pdf_path, etat_id, date_gen, owner_id)
      VALUES (?1, ?2, ?3, ?4, '2024-03-05T10:00:00', ?5))sql",
                  tenant, mois, stored, etat, owner.value_or(active_owner()));
  }
};

}  // namespace fw::test
