// Every amount a command stores is finite and within ±1,000,000,000 €:
// anything else is refused with "Montant invalide : {valeur}." and nothing is written.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/test_support.hpp"

namespace fw::test {
namespace {

// Stores a building, a lot, a tenant, a rent and an expense through the commands, then sends forms
// to the same commands with a single amount replaced by one beyond or at the limit. The form
// methods put the stored ids into otherwise valid forms, and amount_fields pairs each amount it
// covers with a function that overwrites that one key and returns the command name with its
// arguments. The refusal tests compare the error text and two snapshots around the call, while the
// limit test reads a stored value back. The import test sends whole YAML texts instead of forms.
class AmountRangeTest : public AppFixture {
 public:
  void SetUp() override {
    AppFixture::SetUp();
    // The order of the three creations matters: lot_form reads building and tenant_form reads lot,
    // so a form built too early would carry the initial id 0.
    building = ok("create_immeuble", {{"form", building_form("Les Tilleuls")}}).get<std::int64_t>();
    lot = ok("create_lot", {{"form", lot_form()}}).get<std::int64_t>();
    tenant = ok("create_locataire", {{"form", tenant_form()}}).get<std::int64_t>();
    ok("upsert_loyer", {{"form", rent_form()}});
    ok("upsert_depense", {{"form", expense_form()}});
  }

  Json lot_form() const {
    return {{"immeuble_id", building},
            {"reference_code", "A1"},
            {"type_lot", "T2"},
            {"surface", 42},
            {"pieces", 2},
            {"dpe", "C"},
            {"loyer_cible", 650},
            {"charges", 40},
            {"statut", "vacant"},
            {"commentaire", ""}};
  }
  Json tenant_form() const {
    return {{"nom", "Dupont"}, {"adresse", ""},   {"codepostal", ""},    {"ville", ""},
            {"logement", ""},  {"lot_id", lot},   {"email", ""},         {"telephone", ""},
            {"loyer", 650.0},  {"charges", 40.0}, {"caf_fixe", nullptr}, {"encours_initial", 0.0}};
  }
  Json rent_form() const {
    return {{"locataire_id", tenant}, {"mois", "2024-03"}, {"montant_locataire", 500}, {"montant_caf", 190}};
  }
  Json expense_form() const {
    return {{"locataire_id", tenant}, {"mois", "2024-03"}, {"label", "Eau"}, {"montant", 12.5}};
  }
  Json lease_form() const {
    return {{"locataire_id", tenant}, {"depot_garantie", 1300}, {"revision_annuelle", false}, {"preavis_mois", 3}};
  }

  std::int64_t building = 0;
  std::int64_t lot = 0;
  std::int64_t tenant = 0;
};

// The command and its arguments with one amount set to `euros`.
struct AmountField {
  // Only labels the trace of a failing case; the command that runs is the one `call` returns.
  const char* name;
  // The fixture is passed in at call time because the table is built by a free function, which has
  // no access to the ids.
  std::function<std::pair<std::string, Json>(AmountRangeTest&, double euros)> call;
};

std::vector<AmountField> amount_fields() {
  // Captures by value, since the returned function is used after amount_fields has ended. The
  // three pointers refer to string literals, which live as long as the program.
  auto in_form = [](const char* command, const char* key, const char* field, auto form_of) {
    return [=](AmountRangeTest& test, double euros) {
      Json form = form_of(test);
      form[field] = euros;
      // The key wraps the form: "upsert_loyer", "form", "montant_caf" with 1e9 gives {"form":
      // {..., "montant_caf": 1e9}}, while save_bail takes its form under "bail".
      return std::pair<std::string, Json>(command, Json{{key, form}});
    };
  };
  auto building_update = [](AmountRangeTest& t) {
    Json form = building_form("Les Tilleuls");
    // The id makes the form address the building stored by SetUp instead of describing a new one.
    form["id"] = t.building;
    return form;
  };
  auto lot_update = [](AmountRangeTest& t) {
    Json form = t.lot_form();
    form["id"] = t.lot;
    return form;
  };
  auto tenant_update = [](AmountRangeTest& t) {
    Json form = t.tenant_form();
    form["id"] = t.tenant;
    return form;
  };
  auto tenant_new = [](AmountRangeTest& t) {
    Json form = t.tenant_form();
    // Another name and no lot, so that the form neither repeats Dupont nor claims the lot SetUp
    // gave him.
    form["nom"] = "Martin";
    form["lot_id"] = nullptr;
    return form;
  };
  auto lot_new = [](AmountRangeTest& t) {
    Json form = t.lot_form();
    // SetUp already used A1 in this building.
    form["reference_code"] = "B2";
    return form;
  };
  auto new_building = [](AmountRangeTest&) { return building_form("Le Clos"); };
  auto rent = [](AmountRangeTest& t) { return t.rent_form(); };
  auto expense = [](AmountRangeTest& t) { return t.expense_form(); };
  auto lease = [](AmountRangeTest& t) { return t.lease_form(); };
  return {
      {"create_immeuble valeur_acquisition", in_form("create_immeuble", "form", "valeur_acquisition", new_building)},
      {"create_immeuble apport_initial", in_form("create_immeuble", "form", "apport_initial", new_building)},
      {"update_immeuble taxe_fonciere_annuelle",
       in_form("update_immeuble", "form", "taxe_fonciere_annuelle", building_update)},
      {"update_immeuble mensualite_emprunt", in_form("update_immeuble", "form", "mensualite_emprunt", building_update)},
      {"create_lot loyer_cible", in_form("create_lot", "form", "loyer_cible", lot_new)},
      {"update_lot charges", in_form("update_lot", "form", "charges", lot_update)},
      {"create_locataire loyer", in_form("create_locataire", "form", "loyer", tenant_new)},
      {"create_locataire caf_fixe", in_form("create_locataire", "form", "caf_fixe", tenant_new)},
      {"update_locataire charges", in_form("update_locataire", "form", "charges", tenant_update)},
      {"update_locataire encours_initial", in_form("update_locataire", "form", "encours_initial", tenant_update)},
      {"save_bail depot_garantie", in_form("save_bail", "bail", "depot_garantie", lease)},
      {"upsert_loyer montant_locataire", in_form("upsert_loyer", "form", "montant_locataire", rent)},
      {"upsert_loyer montant_caf", in_form("upsert_loyer", "form", "montant_caf", rent)},
      {"upsert_depense montant", in_form("upsert_depense", "form", "montant", expense)},
  };
}

TEST_F(AmountRangeTest, AmountsBeyondTheRangeAreRefusedAndNothingIsWritten) {
  struct Bad {
    double euros;
    const char* text;
  };
  for (const auto& field : amount_fields()) {
    // 1000000000.01 is one cent past the limit, so a check that rounds to whole euros would let it
    // through. 1e308 is still finite, but multiplied by 100 it overflows to infinity, so a check
    // made only after a conversion to cents would meet another value than the one the message must
    // show.
    for (const auto& bad : std::initializer_list<Bad>{{1e308, "Montant invalide : 1e+308."},
                                                      {-1e308, "Montant invalide : -1e+308."},
                                                      {1000000000.01, "Montant invalide : 1000000000.01."},
                                                      {-2e9, "Montant invalide : -2000000000."}}) {
      SCOPED_TRACE(std::string(field.name) + " = " + bad.text);
      // Taken anew for each case, so a write by one case fails that case alone and not those after
      // it.
      const std::string before = snapshot();
      const auto [command, args] = field.call(*this, bad.euros);
      EXPECT_EQ(err(command, args), bad.text);
      EXPECT_EQ(snapshot(), before);
    }
  }
}

TEST_F(AmountRangeTest, AmountsAtTheLimitsAreStored) {
  for (const auto& field : amount_fields()) {
    // The negative limit comes last on purpose: the query after the loops expects the value of the
    // final upsert_depense call, which is -1e9.
    for (double euros : {1e9, -1e9}) {
      SCOPED_TRACE(std::string(field.name) + " = " + std::to_string(euros));
      const auto [command, args] = field.call(*this, euros);
      const auto result = call(command, args);
      // A second create of the same name may be refused for other reasons; never for its amount.
      if (!result) {
        EXPECT_EQ(result.error().find("Montant invalide"), std::string::npos) << result.error();
      }
    }
  }
  // Reads the table itself, because the loop only shows that no amount was refused. Exact
  // comparison is fine here, as a double holds 1e9 without rounding.
  EXPECT_EQ(scalar<double>("SELECT montant FROM depense WHERE locataire_id = " + std::to_string(tenant)), -1e9);
}

TEST_F(AmountRangeTest, ImportedAmountsBeyondTheRangeAreRefused) {
  // One snapshot serves all cases, since none of them may write.
  const std::string before = snapshot();
  struct Case {
    std::string yaml;
    const char* text;
  };
  const std::string head = "locataire: {nom: Durand}\n";
  // The bad amount moves from the top-level keys to a month's rent, its caf and its expenses. In
  // the last case January is valid and only February holds 5e9, so the unchanged snapshot also
  // shows that the good month was not stored before the refusal.
  for (const auto& c : std::initializer_list<Case>{
           {"CHARGES: 0\nLOYER: 1e308\n" + head, "Montant invalide : 1e+308."},
           {"CHARGES: -2e9\nLOYER: 500\n" + head, "Montant invalide : -2000000000."},
           {"CAF_FIXE: 1e10\nCHARGES: 0\nLOYER: 500\n" + head, "Montant invalide : 10000000000."},
           {"encours_initial: 1e300\nCHARGES: 0\nLOYER: 500\n" + head, "Montant invalide : 1e+300."},
           {"CHARGES: 0\nLOYER: 500\n" + head + "loyers:\n  2024-01:\n    locataire: 1e308\n",
            "Montant invalide : 1e+308."},
           {"CHARGES: 0\nLOYER: 500\n" + head + "loyers:\n  2024-01:\n    caf: -1e308\n",
            "Montant invalide : -1e+308."},
           {"CHARGES: 0\nLOYER: 500\n" + head +
                "loyers:\n  2024-01:\n    locataire: 10\n  2024-02:\n"
                "    depenses: {Eau: 5e9}\n",
            "Montant invalide : 5000000000."},
       }) {
    SCOPED_TRACE(c.yaml);
    EXPECT_EQ(err("import_yaml_locataire", {{"yamlContent", c.yaml}}), c.text);
    EXPECT_EQ(snapshot(), before);
  }
}

}  // namespace
}  // namespace fw::test
