// The YAML tenant import: typing rules, refusals with their exact texts,
// re-import onto the same tenant, owner scope, and one transaction.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "loyer/rent_fixture.hpp"
#include "util/dates.hpp"

namespace fw::test {
namespace {

// Wraps the import command so that a test says in one call whether it expects success or a
// refusal. The tests then read the database back, through SQL or through the program's own
// commands, because the import's answer holds just a name, a month count and a message.
class ImportTest : public RentFixture {
 protected:
  // Goes through `ok`, so a test that uses it expects the command to succeed. The answer is the
  // command's JSON, which tests may ignore when they look at the stored rows instead.
  Json import(const std::string& yaml) { return ok("import_yaml_locataire", {{"yamlContent", yaml}}); }
  // Counterpart of `import` for files that must be turned down: it gives back the error text,
  // which the tests compare to the letter.
  std::string refused(const std::string& yaml) { return err("import_yaml_locataire", {{"yamlContent", yaml}}); }

  // Skips trashed rows, so a deleted namesake cannot be picked up. It does not filter by owner, so
  // the name must belong to one live tenant for the id to be definite.
  std::int64_t tenant_id(const std::string& nom) {
    return scalar<std::int64_t>("SELECT id FROM locataire WHERE nom = " + quoted(nom) + " AND deleted_at IS NULL");
  }
  // Adds the quotes and nothing else. The names passed here must hold no apostrophe, or the SQL
  // literal would end early.
  static std::string quoted(const std::string& text) { return "'" + text + "'"; }
};

// The months stand out of order on purpose for the running balance, which has to follow the
// calendar and not the file. `ancien_champ` and `commentaire` are keys the import has to skip
// without complaint, the phone number is unquoted with a leading zero, one expense label is quoted
// and one is bare, and February has no value at all yet still counts as a month.
constexpr const char* kFile = R"(CAF_FIXE: 260
CHARGES: 50
LOYER: 500
encours_initial: 100.5
ancien_champ: {peu: [importe, 1]}
locataire:
  nom: Jeanne Martin
  adresse: 3 rue des Lilas
  ville: Lyon
  codepostal: 69003
  email: jeanne@example.org
  telephone: 0612345678
  commentaire: ignoré
loyers:
  2024-03:
    locataire: 290
    caf: CAF_FIXE
    depenses:
      Réparation: 30
      "Frais": 12.5
  2024-01:
    locataire: 290
    caf: 260
  2024-02:
)";

TEST_F(ImportTest, ImportsTheTenantItsMonthsAndTheirFigures) {
  // Comparing the dumped text pins the key names, their order and the accents in one go. The raw
  // string needs its own delimiter `j` because the message ends in `)"`, which would close a plain
  // `R"(` literal.
  EXPECT_EQ(
      import(kFile).dump(),
      R"j({"locataire_nom":"Jeanne Martin","loyers_importes":3,"message":"Import réussi : Jeanne Martin (3 mois importés)"})j");
  using Tenant = std::tuple<std::string, std::string, std::string, std::string, std::string, double, double,
                            std::optional<double>, double, std::optional<std::int64_t>, std::int64_t, std::string>;
  // The columns are read by position, so their order in the SELECT must stay the same as the order
  // of the types in `Tenant`.
  const auto stored = db().query_one<Tenant>(
      "SELECT adresse, codepostal, ville, email, telephone, loyer, charges, caf_fixe, encours_initial, lot_id, "
      "owner_id, logement FROM locataire WHERE nom = 'Jeanne Martin'");
  // Stops the test here on a failed query, since the next line dereferences the result.
  ASSERT_TRUE(stored.has_value()) << stored.error();
  // The postal code is a bare number in the file and is stored as text, and the phone keeps its
  // leading zero. The file names neither a lot nor a lodging, so `lot_id` is NULL and `logement`
  // is empty.
  EXPECT_EQ(*stored, Tenant("3 rue des Lilas", "69003", "Lyon", "jeanne@example.org", "0612345678", 500, 50, 260, 100.5,
                            std::nullopt, kOwner, ""));

  const auto id = tenant_id("Jeanne Martin");
  struct Want {
    const char* mois;
    double montant_locataire, montant_caf, total_depenses, total_du, reste_a_charge, encours_cumule;
  };
  // What is owed is rent plus charges plus expenses, and the balance starts from
  // `encours_initial`. January owes 550 and receives 290 + 260, so the balance stays 100.5.
  // February receives nothing and brings it to 650.5. March owes 550 + 42.5 and receives 550,
  // which leaves 42.5 and a balance of 693.
  for (const auto& w : std::initializer_list<Want>{{"2024-01", 290, 260, 0, 550, 0, 100.5},
                                                   {"2024-02", 0, 0, 0, 550, 550, 650.5},
                                                   {"2024-03", 290, 260, 42.5, 592.5, 42.5, 693}}) {
    SCOPED_TRACE(w.mois);
    const Json row = month(id, w.mois);
    // Reading a key from a const Json needs an object that holds it, so a month that is missing
    // must end the test before the lookups below.
    ASSERT_TRUE(row.is_object());
    EXPECT_EQ(row["montant_locataire"], w.montant_locataire);
    EXPECT_EQ(row["montant_caf"], w.montant_caf);
    EXPECT_EQ(row["total_depenses"], w.total_depenses);
    EXPECT_EQ(row["total_du"], w.total_du);
    EXPECT_EQ(row["reste_a_charge"], w.reste_a_charge);
    EXPECT_EQ(row["encours_cumule"], w.encours_cumule);
  }
  // The two expense lines are stored separately; the 42.5 checked above is their sum, 30 + 12.5.
  EXPECT_EQ(ok("list_depenses", {{"locataireId", id}, {"mois", "2024-03"}}).size(), 2u);
  // A successful import leaves no entry in the audit log.
  EXPECT_EQ(count("audit_log"), 0);
}

// One month's CAF share, from the month's `caf` and the file's CAF_FIXE.
TEST_F(ImportTest, CafSharesFollowTheirForms) {
  struct Case {
    const char* caf_fixe;  // the top-level line, or "" for none
    const char* caf;       // the month's value as written
    double want;
  };
  // The reference to the fixed share works bare or in either kind of quotes, but not in lower case
  // and not with an explicit `!!str` tag. A quoted number is text and counts as 0, and so do null,
  // booleans, lists and maps: a month's `caf` of the wrong type is read as 0 where other amounts
  // would be refused. Numbers may be negative, hexadecimal or in exponent form, and are rounded to
  // the cent, so 12.345 becomes 12.35.
  for (const auto& c : std::initializer_list<Case>{
           {"CAF_FIXE: 260", "CAF_FIXE", 260},
           {"CAF_FIXE: 260", "\"CAF_FIXE\"", 260},
           {"CAF_FIXE: 260", "'CAF_FIXE'", 260},
           {"", "CAF_FIXE", 0},
           {"CAF_FIXE: ~", "CAF_FIXE", 0},
           {"CAF_FIXE: 260", "\"260\"", 0},
           {"CAF_FIXE: 260", "260", 260},
           {"", "-12.5", -12.5},
           {"", "12.345", 12.35},
           {"", "0x10", 16},
           {"", "1e2", 100},
           {"CAF_FIXE: 260", "caf_fixe", 0},
           {"CAF_FIXE: 260", "~", 0},
           {"CAF_FIXE: 260", "", 0},
           {"CAF_FIXE: 260", "true", 0},
           {"CAF_FIXE: 260", "[1, 2]", 0},
           {"CAF_FIXE: 260", "{a: 1}", 0},
           {"CAF_FIXE: 260", "!!str CAF_FIXE", 0},
       }) {
    SCOPED_TRACE(std::string(c.caf_fixe) + " / caf: " + c.caf);
    import(std::string(c.caf_fixe) +
           "\nCHARGES: 0\nLOYER: 0\nlocataire: {nom: Caf}\nloyers:\n  2024-01:\n    caf: " + c.caf + "\n");
    // The query has no WHERE because there is one row to find: each case imports the same tenant
    // and the same month, and so overwrites the figures of the case before.
    EXPECT_EQ(scalar<double>("SELECT montant_caf FROM loyer_mensuel"), c.want);
  }
  // Eighteen imports of the same name have made one tenant.
  EXPECT_EQ(count("locataire"), 1);
}

TEST_F(ImportTest, PostalCodesTextsAndNullsFollowTheirForms) {
  struct Case {
    // It is put after two spaces of indent, as a sibling of `nom`. A value that runs over several
    // lines must bring deeper indentation for its next lines, as the `ville: |` case does with
    // four spaces.
    const char* line;  // one line of the identity
    const char* column;
    std::optional<std::string> want;
  };
  // Digits are kept as they are written, so 01000 does not lose its zero and 75001.5 is not
  // rounded. The fields differ in what they do with other values: a postal code that is null,
  // boolean, a list, a map or absent becomes empty text, while `ville: true` is stored as the
  // word. For the email, null in its various spellings and absence give NULL, but quoted `""` and
  // `"~"` are real texts.
  for (const auto& c : std::initializer_list<Case>{
           {"codepostal: 75001", "codepostal", "75001"},
           {"codepostal: \"01000\"", "codepostal", "01000"},
           {"codepostal: 01000", "codepostal", "01000"},
           {"codepostal: 69 003", "codepostal", "69 003"},
           {"codepostal: 75001.5", "codepostal", "75001.5"},
           {"codepostal: [75, 1]", "codepostal", ""},
           {"codepostal: {a: 1}", "codepostal", ""},
           {"codepostal: ~", "codepostal", ""},
           {"codepostal: true", "codepostal", ""},
           {"autre: 1", "codepostal", ""},
           {"telephone: 0612345678", "telephone", "0612345678"},
           {"telephone: +33 6 12", "telephone", "+33 6 12"},
           {"email: ~", "email", std::nullopt},
           {"email: null", "email", std::nullopt},
           {"email: NULL", "email", std::nullopt},
           {"email:", "email", std::nullopt},
           {"autre: 1", "email", std::nullopt},
           {"email: \"\"", "email", ""},
           {"email: \"~\"", "email", "~"},
           {"adresse: 12", "adresse", "12"},
           {"ville: true", "ville", "true"},
           {"ville: |\n    Lyon", "ville", "Lyon\n"},
       }) {
    SCOPED_TRACE(c.line);
    import(std::string("CHARGES: 0\nLOYER: 0\nlocataire:\n  nom: Texte\n  ") + c.line + "\n");
    // The column name is spliced in because SQL cannot bind an identifier. Reading into an
    // optional keeps NULL apart from empty text, which is the difference the email cases are
    // about.
    EXPECT_EQ(scalar<std::optional<std::string>>(std::string("SELECT ") + c.column + " FROM locataire"), c.want);
  }
  EXPECT_EQ(count("locataire"), 1);
}

TEST_F(ImportTest, AbsentAndNullValuesAndEmptyMonths) {
  // A tenant that already had the month with its payment details.
  const auto id = tenant("Vide", 1, 1, 1, kOwner, 99.0);
  // The payment date, the means of payment and the comment have no counterpart in the file below,
  // so they show what an import does to details it knows nothing of.
  ok("upsert_loyer", {{"form",
                       {{"locataire_id", id},
                        {"mois", "2024-05"},
                        {"montant_locataire", 80},
                        {"montant_caf", 20},
                        {"paiement_date", "2024-05-02"},
                        {"paiement_moyen", "cheque"},
                        {"commentaire", "gardé"}}}});

  // A month with no value and a month whose fields are all null are both imported, hence 2. The
  // two months use different spellings of empty so that both paths are covered.
  EXPECT_EQ(import("CAF_FIXE:\nencours_initial: ~\nCHARGES: 10\nLOYER: 90\nlocataire: {nom: Vide}\n"
                   "loyers:\n  2024-05:\n  2024-06: {locataire: ~, caf: ~, depenses: ~}\n")["loyers_importes"],
            2);
  EXPECT_EQ(tenant_id("Vide"), id);
  // Null means different things for the two optional figures: no fixed share is stored as NULL,
  // while no opening balance is stored as 0.
  EXPECT_EQ(scalar<std::optional<double>>("SELECT caf_fixe FROM locataire"), std::nullopt);
  EXPECT_EQ(scalar<double>("SELECT encours_initial FROM locataire"), 0);
  const Json may = month(id, "2024-05");
  // The amounts are replaced, here by 0 in place of 80 and 20, while the payment details of the
  // stored month survive. May is then owed 90 + 10 = 100 with nothing received, and June adds
  // another 100, which gives the balance of 200.
  EXPECT_EQ(may["montant_locataire"], 0.0);
  EXPECT_EQ(may["montant_caf"], 0.0);
  EXPECT_EQ(may["paiement_date"], "2024-05-02");
  EXPECT_EQ(may["paiement_moyen"], "cheque");
  EXPECT_EQ(may["commentaire"], "gardé");
  EXPECT_EQ(may["reste_a_charge"], 100.0);
  EXPECT_EQ(month(id, "2024-06")["encours_cumule"], 200.0);

  // Leaving the key out, giving it no value, a null or an empty map are four ways to say that the
  // file has no months. None of them is an error.
  for (const char* loyers : {"", "loyers:", "loyers: ~", "loyers: {}"}) {
    SCOPED_TRACE(loyers);
    const Json result = import(std::string("CHARGES: 1\nLOYER: 2\nlocataire: {nom: Vide}\n") + loyers + "\n");
    EXPECT_EQ(result["loyers_importes"], 0);
    EXPECT_EQ(result["message"], "Import réussi : Vide (0 mois importés)");
  }
}

TEST_F(ImportTest, RefusalsGiveTheirExactTextAndWriteNothing) {
  const auto id = tenant("Jeanne Martin", 400, 40, 0);
  save_month(id, "2024-01", 100);
  // Taken once, before all the cases, and compared once after them, so a write by any one of the
  // refused files would show at the end.
  const std::string before = snapshot();
  // The name is that of the stored tenant, so a file that was applied in part before its refusal
  // would change that tenant's 400 and 40 and be noticed.
  const std::string head = "CHARGES: 50\nLOYER: 500\nlocataire: {nom: Jeanne Martin}\n";
  struct Case {
    std::string yaml;
    std::string want;
  };
  // The order of the checks is part of the texts. An empty file names CHARGES first, but a
  // `locataire` without `nom` is reported ahead of the missing CHARGES, because the inner map is
  // checked before the top level is complete. An empty value and a written null also differ where
  // a struct is expected: `locataire:` lacks `nom`, whereas `locataire: ~` is a type error, and a
  // month left empty is accepted while `~` is not. For an amount both are refused.
  for (const auto& c : std::vector<Case>{
           {"locataire: {nom: A}\n", "missing field `CHARGES`"},
           {"CHARGES: 1\nloyer: 2\nlocataire: {nom: A}\n", "missing field `LOYER`"},
           {"CHARGES: 1\nLOYER: 2\n", "missing field `locataire`"},
           {"", "missing field `CHARGES`"},
           {"# rien\n", "missing field `CHARGES`"},
           {"locataire: {adresse: x}\n", "missing field `nom`"},
           {"CHARGES: 1\nLOYER: 2\nlocataire:\n", "missing field `nom`"},
           {"CHARGES: 1\nLOYER: 2\nlocataire: ~\n", "invalid type: null, expected struct YamlLocataireInfo"},
           {"CHARGES: 1\nLOYER: 2\nlocataire: Jeanne\n",
            "invalid type: string \"Jeanne\", expected struct YamlLocataireInfo"},
           {head + "LOYER: 3\n", "duplicate field `LOYER`"},
           {"CHARGES: 1\nLOYER: 2\nlocataire:\n  nom: A\n  nom: B\n", "duplicate field `nom`"},
           {"CHARGES: 1\nLOYER: \"500\"\nlocataire: {nom: A}\n", "invalid type: string \"500\", expected f64"},
           {"CHARGES: 1\nLOYER: ~\nlocataire: {nom: A}\n", "invalid type: null, expected f64"},
           {"CHARGES: 1\nLOYER:\nlocataire: {nom: A}\n", "invalid type: null, expected f64"},
           {"CHARGES: 1\nLOYER: 5 €\nlocataire: {nom: A}\n", "invalid type: string \"5 €\", expected f64"},
           {"CHARGES: 1\nLOYER: 1_000\nlocataire: {nom: A}\n", "invalid type: string \"1_000\", expected f64"},
           {"CHARGES: true\nLOYER: 2\nlocataire: {nom: A}\n", "invalid type: boolean `true`, expected f64"},
           {"CHARGES: [1]\nLOYER: 2\nlocataire: {nom: A}\n", "invalid type: sequence, expected f64"},
           {"CAF_FIXE: {a: 1}\n" + head, "invalid type: map, expected f64"},
           {"CAF_FIXE: \"260\"\n" + head, "invalid type: string \"260\", expected f64"},
           {"encours_initial: .inf\n" + head, "invalid value: floating point `.inf`, expected a finite amount"},
           {"encours_initial: 1e999\n" + head, "invalid value: floating point `1e999`, expected a finite amount"},
           {"CHARGES: 1\nLOYER: 2\nlocataire: {nom: [A]}\n", "invalid type: sequence, expected a string"},
           {head + "loyers: [2024-01]\n", "invalid type: sequence, expected a map"},
           {head + "loyers: 12\n", "invalid type: integer `12`, expected a map"},
           {head + "loyers:\n  2024-01: ~\n", "invalid type: null, expected struct YamlLoyerEntry"},
           {head + "loyers:\n  2024-01: null\n", "invalid type: null, expected struct YamlLoyerEntry"},
           {head + "loyers:\n  2024-01: 5\n", "invalid type: integer `5`, expected struct YamlLoyerEntry"},
           {head + "loyers:\n  2024-01: [5]\n", "invalid type: sequence, expected struct YamlLoyerEntry"},
           {head + "loyers:\n  2024-01: {locataire: 1, locataire: 2}\n", "duplicate field `locataire`"},
           {head + "loyers:\n  2024-01: {locataire: \"1\"}\n", "invalid type: string \"1\", expected f64"},
           {head + "loyers:\n  2024-01: {depenses: [a]}\n", "invalid type: sequence, expected a map"},
           {head + "loyers:\n  2024-01: {depenses: {Frais: \"12\"}}\n", "invalid type: string \"12\", expected f64"},
           {head + "loyers:\n  2024-01:\n    depenses:\n      Frais:\n", "invalid type: null, expected f64"},
           {head + "loyers:\n  2024-01: {}\n  2024-01: {}\n", "duplicate entry with key \"2024-01\""},
           {head + "loyers:\n  2024-01: {depenses: {Frais: 1, Frais: 2}}\n", "duplicate entry with key \"Frais\""},
           {head + "loyers:\n  ? [2024]\n  : {}\n", "invalid type: sequence, expected a string"},
           {head + "? {a: 1}\n: 2\n", "invalid type: map, expected field identifier"},
           {"- CHARGES: 1\n", "invalid type: sequence, expected struct YamlLocataire"},
           {"bonjour\n", "invalid type: string \"bonjour\", expected struct YamlLocataire"},
           {"CHARGES: &c 50\nLOYER: *c\nlocataire: {nom: A}\n", "anchors are not supported at line 1 column 10"},
           {"CHARGES: 1\nLOYER: *c\nlocataire: {nom: A}\n", "aliases are not supported at line 2 column 8"},
           {head + "---\n" + head, "more than one document at line 4 column 1"},
           {"CHARGES: [1, 2\nLOYER: 2\n", "did not find expected ',' or ']' at line 2 column 6"},
           {"CHARGES: 1\n  LOYER: 2\n", "mapping values are not allowed in this context at line 2 column 8"},
       }) {
    SCOPED_TRACE(c.yaml);
    EXPECT_EQ(refused(c.yaml), "YAML invalide : " + c.want);
  }
  // One byte over the limit of 1024 * 1024 = 1048576. Blanks make the size the one thing that can
  // be wrong with it.
  EXPECT_EQ(refused(std::string(1024 * 1024 + 1, ' ')), "YAML invalide : text larger than 1048576 bytes");
  // Each bad key comes after the valid month 2024-02, so the file is refused as a whole and the
  // good month is not kept. The keys cover a missing zero, a month beyond 12, a word, and a full
  // date.
  for (const char* mois : {"2024-1", "2024-13", "janvier", "2024-01-01"}) {
    SCOPED_TRACE(mois);
    EXPECT_EQ(refused(head + "loyers:\n  2024-02: {}\n  " + mois + ": {}\n"),
              std::string("Mois invalide : ") + mois + " (format attendu AAAA-MM).");
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ImportTest, DeepNestingIsRefusedBeforeItCanHoldTheWorker) {
  const std::string before = snapshot();
  const std::size_t megabyte = 1024 * 1024;
  // Each "- " opens one more list inside the last, all on one line. The text stops at the size
  // limit so that depth, not length, is what gets it refused.
  std::string compact;
  while (compact.size() + 2 <= megabyte) compact += "- ";
  struct Case {
    std::string yaml;
    std::string want;
  };
  // The reported column is where level 65 opens. With brackets that is column 65. After "CHARGES:
  // ", nine columns wide, the outer map is already level 1, so the 64th brace is the one too many,
  // at 9 + 64 = 73. In the compact list each level takes two columns, so it is 2 * 64 + 1 = 129.
  for (const auto& c : std::vector<Case>{
           {std::string(megabyte, '['), "nesting deeper than 64 levels at line 1 column 65"},
           {"CHARGES: " + std::string(megabyte - 9, '{'), "nesting deeper than 64 levels at line 1 column 73"},
           {compact, "nesting deeper than 64 levels at line 1 column 129"},
       }) {
    // The first twelve characters are enough to tell the cases apart; the full text would put a
    // megabyte into the failure message.
    SCOPED_TRACE(c.yaml.substr(0, 12));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(refused(c.yaml), "YAML invalide : " + c.want);
    // The limit on time is what shows that reading stops at the depth limit instead of working
    // through the whole megabyte first.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
  // 64 levels are read, and typed as usual.
  EXPECT_EQ(refused("CHARGES: " + std::string(63, '[') + "1" + std::string(63, ']') + "\nLOYER: 2\n"),
            "YAML invalide : invalid type: sequence, expected f64");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ImportTest, ReimportUpdatesTheSameTenantAndRecomputesItsStoredMonths) {
  // The tenant was made on the tenants page, on a lot, with months of its own.
  const auto id = tenant("Jeanne Martin", 400, 40, 0);
  // Two fields that an import treats differently: `logement` is not part of the file and must
  // stay, while `email` is, so leaving it out of the file clears it.
  sql("UPDATE locataire SET logement = 'Lot A', email = 'ancien@example.org' WHERE id = ?1", id);
  save_month(id, "2024-02", 440);
  save_month(id, "2024-04", 400);
  ok("upsert_depense", {{"form", depense_form(id, "2024-03", "Ancienne", 5)}});
  // In SQLite a concatenation with a NULL is itself NULL, so reading it as a plain string also
  // requires that the tenant has a lot.
  const auto created = scalar<std::string>("SELECT created_at || lot_id || owner_id FROM locataire");

  // March is listed before January, and the file names neither February nor April, so stored
  // months lie both between and after the ones it writes.
  const std::string file =
      "CHARGES: 50\nLOYER: 500\nencours_initial: 10\nlocataire:\n  nom: Jeanne Martin\n  codepostal: 69003\n"
      "loyers:\n  2024-03: {locataire: 500, depenses: {Eau: 20.1}}\n  2024-01: {locataire: 550}\n";
  import(file);
  EXPECT_EQ(count("locataire"), 1);
  EXPECT_EQ(tenant_id("Jeanne Martin"), id);
  EXPECT_EQ(scalar<std::string>("SELECT created_at || lot_id || owner_id FROM locataire"), created);
  EXPECT_EQ(scalar<std::string>("SELECT logement FROM locataire"), "Lot A");
  EXPECT_EQ(scalar<std::optional<std::string>>("SELECT email FROM locataire"), std::nullopt);

  // The months the file writes are owed its rent and charges; the stored ones
  // it does not name keep theirs (440), with the balance carried through all.
  const auto figures = [&] {
    std::vector<std::string> out;
    const Json history = ok("get_payment_history", {{"locataireId", id}});
    for (const auto& row : history["entries"]) {
      out.push_back(row["mois"].get<std::string>() + " " + row["total_du"].dump() + " " + row["encours_cumule"].dump());
    }
    return out;
  };
  // January owes 550 and receives it, so the opening 10 stands. February still owes 440 and has
  // received it. March owes 500 + 50, the old 5 and the new 20.1, that is 575.1, and receives 500:
  // the balance is 85.1. April owes 440 and received 400, which gives 125.1.
  const std::vector<std::string> want = {"2024-01 550.0 10.0", "2024-02 440.0 10.0", "2024-03 575.1 85.1",
                                         "2024-04 440.0 125.1"};
  EXPECT_EQ(figures(), want);
  // Kept to compare after the second import, where a different id shows that the line was deleted
  // and inserted again, not updated.
  const auto line_ids = scalar<std::string>("SELECT group_concat(id) FROM depense WHERE label = 'Eau'");

  // Again: the same figures; the line named by the file is replaced, the other kept.
  EXPECT_EQ(import(file)["loyers_importes"], 2);
  EXPECT_EQ(figures(), want);
  EXPECT_EQ(count("depense"), 2);
  EXPECT_NE(scalar<std::string>("SELECT group_concat(id) FROM depense WHERE label = 'Eau'"), line_ids);
}

// The file's rent and charges hold from the first month it writes on: a month
// entered later between its months is owed them, one before them the rent the
// tenant had. A file without months changes them from the current month, and
// only the figures that differ; a new tenant starts with the file's figures.
TEST_F(ImportTest, TheFilesRentHoldsFromTheFirstMonthItWritesOn) {
  const auto id = tenant("Jeanne Martin", 400, 40, 0);
  // Writes the periods as one line of text, so a missing, extra or misplaced period shows in a
  // single comparison. Empty brackets stand for the opening period, which has no first month.
  const auto periods = [&](std::int64_t tenant) {
    std::string text;
    for (const auto& p : ok("list_rent_periods", {{"locataireId", tenant}})) {
      text += "[" + p["from_month"].get<std::string>() + "] " + p["loyer"].dump() + " " + p["charges"].dump() + "; ";
    }
    return text;
  };
  import(
      "CHARGES: 50\nLOYER: 500\nlocataire:\n  nom: Jeanne Martin\n"
      "loyers:\n  2024-03: {locataire: 550}\n  2024-01: {locataire: 550}\n");
  // The new period starts in January although the file lists March first: the earliest month
  // counts, not the first one written.
  EXPECT_EQ(periods(id), "[] 400.0 40.0; [2024-01] 500.0 50.0; ");
  // Both months are entered after the import, each paid with exactly what its own period asks: 500
  // + 50 in February, 400 + 40 in December. Nothing may remain due on either.
  save_month(id, "2024-02", 550);
  save_month(id, "2023-12", 440);
  for (const auto& [mois, due] : std::vector<std::pair<std::string, double>>{{"2023-12", 440}, {"2024-02", 550}}) {
    SCOPED_TRACE(mois);
    EXPECT_EQ(month(id, mois)["total_du"], due);
    EXPECT_EQ(month(id, mois)["reste_a_charge"], 0.0);
  }

  // The first seven characters of the date are its year and month. The expectation has to be
  // computed because the change takes effect in the month the test runs.
  const std::string current = local_today().substr(0, 7);
  const std::string without_months = "CHARGES: 55\nLOYER: 500\nlocataire:\n  nom: Jeanne Martin\n";
  import(without_months);
  const std::string want = "[] 400.0 40.0; [2024-01] 500.0 50.0; [" + current + "] 500.0 55.0; ";
  EXPECT_EQ(periods(id), want);
  import(without_months);
  // Importing the same figures again opens no further period.
  EXPECT_EQ(periods(id), want);

  import("CHARGES: 30\nLOYER: 300\nlocataire:\n  nom: Paul Neuf\nloyers:\n  2025-05: {locataire: 330}\n");
  // The first month in the file is 2025-05, but a tenant created by the import has no earlier rent
  // to preserve, so its figures form the opening period.
  EXPECT_EQ(periods(tenant_id("Paul Neuf")), "[] 300.0 30.0; ");
}

TEST_F(ImportTest, OnlyTheActiveOwnersLiveTenantOfTheExactNameIsUpdated) {
  // Three near matches that must not be touched: the same name under another owner, the same name
  // in the trash, and the name in other letter case. Their rents of 1, 2 and 3 tell them apart
  // later.
  const auto foreign = tenant("Jeanne Martin", 1, 1, 1, kOtherOwner);
  const auto trashed = tenant("Jeanne Martin", 2, 2, 2);
  sql("UPDATE locataire SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", trashed);
  const auto cased = tenant("jeanne martin", 3, 3, 3);

  import("CHARGES: 50\nLOYER: 500\nlocataire: {nom: Jeanne Martin}\nloyers: {2024-01: {}}\n");
  import("CHARGES: 50\nLOYER: 500\nlocataire: {nom: ' Jeanne Martin'}\n");
  // The three rows above plus two new ones. The second import does not find the tenant made by the
  // first, since its quoted name begins with a space and names are compared exactly.
  EXPECT_EQ(count("locataire"), 5);
  EXPECT_EQ(count("locataire WHERE loyer = 500 AND owner_id = 1 AND deleted_at IS NULL"), 2);
  for (const auto& [id, loyer] : std::vector<std::pair<std::int64_t, double>>{{foreign, 1}, {trashed, 2}, {cased, 3}}) {
    EXPECT_EQ(scalar<double>("SELECT loyer FROM locataire WHERE id = " + std::to_string(id)), loyer);
  }
  // Of the two imports just the first has a month, and none may land on the tenants that were
  // passed over.
  EXPECT_EQ(count("loyer_mensuel WHERE owner_id = 1"), 1);
}

TEST_F(ImportTest, AFailureMidwayLeavesNothingWritten) {
  const auto id = tenant("Jeanne Martin", 400, 40, 0);
  save_month(id, "2023-12", 440);
  // SQLite keeps text that is not a number even in a numeric column. Recomputing the tenant's
  // months reads this amount as a number and fails on it, which gives an error from inside the
  // import and not from the YAML checks.
  sql("UPDATE loyer_mensuel SET reste_a_charge = 'illisible'");
  const std::string before = snapshot();
  // The YAML is valid and would change the tenant, add a month and add an expense, so each of
  // these has to be undone.
  const std::string message = refused(
      "CHARGES: 50\nLOYER: 500\nlocataire: {nom: Jeanne Martin, ville: Lyon}\n"
      "loyers: {2024-01: {locataire: 1, depenses: {Eau: 2}}}\n");
  EXPECT_NE(message.find("Invalid column type"), std::string::npos) << message;
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace fw::test
