// Contractors: the shared register (order, save, refusals, outright delete)
// and each contractor's figures.

#include "commands/artisan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "util/dates.hpp"

namespace fw::test {
namespace {

// Has no "id" key, so saving the result inserts a contractor; an update needs the id added. The
// default rating of nullptr becomes JSON null, meaning no rating. The siret and rib hold
// real-looking values on purpose: the refusal test searches the error texts for pieces of them.
Json artisan_form(const std::string& nom, Json rating = nullptr) {
  return {{"nom", nom},
          {"specialite", "Plomberie,Chauffage"},
          {"telephone", ""},
          {"email", ""},
          {"siret", "123 456 789 00010"},
          {"assurance", ""},
          {"rib", "FR76 3000 6000 0112 3456 7890 189"},
          {"rating", std::move(rating)},
          {"rating_comment", ""},
          {"notes", ""}};
}

class ArtisanTest : public AppFixture {
 protected:
  // The command answers the contractor's id for an insert and for an update alike, so callers can
  // compare the two.
  std::int64_t save(const Json& form) { return ok("save_artisan", {{"form", form}}).get<std::int64_t>(); }
  // Keeps the order of the command's answer, which lets tests check sorting as well as content.
  std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    for (const auto& a : ok("list_artisans")) names.push_back(a["nom"].get<std::string>());
    return names;
  }
  // Writes the row by SQL, so a test can store any status text and any mix of dates. A date left
  // out is bound as NULL, and owner_id is left to the column's default.
  std::int64_t add_work(std::int64_t artisan, const std::string& statut, double prevu, double reel,
                        std::optional<std::string> debut = std::nullopt,
                        std::optional<std::string> fin_prevue = std::nullopt,
                        std::optional<std::string> fin_reelle = std::nullopt) {
    return insert(
        "INSERT INTO travaux (artisan_id, titre, statut, cout_prevu, cout_reel, date_debut, date_fin_prevue, "
        "date_fin_reelle) "
        "VALUES (?1, 'W', ?2, ?3, ?4, ?5, ?6, ?7)",
        artisan, statut, prevu, reel, debut, fin_prevue, fin_reelle);
  }
  // Asking for one contractor must give a list of exactly one row. EXPECT_EQ does not stop the
  // test, so an empty list returns a null Json here instead of being indexed out of range.
  Json stats_of(std::int64_t id) {
    const auto list = ok("get_contractor_stats", {{"contractorId", id}});
    EXPECT_EQ(list.size(), 1U);
    return list.empty() ? Json() : list[0];
  }
};

TEST_F(ArtisanTest, ListsEveryContractorByNameWithOnlyAsciiLettersFolded) {
  // An empty register answers an empty array, not null.
  EXPECT_EQ(ok("list_artisans"), Json::array());
  for (const char* nom : {"b", "A", "Électricien", "a", "Z"}) save(artisan_form(nom));
  const auto names = listed_names();
  ASSERT_EQ(names.size(), 5U);
  // "A" and "a" fold to the same key, so their order between themselves is left open and the exact
  // comparison starts at index 2. "Électricien" comes after "Z" because É is not folded to E and
  // its UTF-8 bytes are above the ASCII letters.
  EXPECT_EQ((std::vector<std::string>(names.begin() + 2, names.end())),
            (std::vector<std::string>{"b", "Z", "Électricien"}));
  EXPECT_EQ((std::set<std::string>(names.begin(), names.begin() + 2)), (std::set<std::string>{"A", "a"}));
  // A soft-deleted contractor and another owner's are still in the register.
  sql("UPDATE artisan SET deleted_at = CURRENT_TIMESTAMP, owner_id = 999 WHERE nom = 'Z'");
  EXPECT_EQ(listed_names().size(), 5U);
}

TEST_F(ArtisanTest, SavesANewContractorForTheActiveOwnerAndUpdatesIt) {
  const auto id = save(artisan_form("Plomberie Martin"));
  const auto owner = ok("get_active_owner_id").get<std::int64_t>();
  // The query needs no WHERE because the table holds just this one row.
  EXPECT_EQ(scalar<std::int64_t>("SELECT owner_id FROM artisan"), owner);
  EXPECT_EQ(count("artisan WHERE rating IS NULL"), 1);
  auto listed = ok("list_artisans")[0];
  EXPECT_EQ(listed["id"], id);
  EXPECT_EQ(listed["specialite"], "Plomberie,Chauffage");

  // The listed object carries its id, so sending it back updates the row instead of inserting a
  // second one.
  listed["rating"] = 5;
  // The surrounding spaces must come back as sent: the save does not trim the name.
  listed["nom"] = " Martin ";
  EXPECT_EQ(save(listed), id);
  EXPECT_EQ(ok("list_artisans")[0]["rating"], 5);
  EXPECT_EQ(ok("list_artisans")[0]["nom"], " Martin ");
  // A null rating clears the stored 5; it does not mean "leave unchanged".
  listed["rating"] = nullptr;
  save(listed);
  EXPECT_EQ(ok("list_artisans")[0]["rating"], nullptr);
  EXPECT_EQ(count("audit_log WHERE entity_type = 'artisan'"), 0);
}

TEST_F(ArtisanTest, RefusalsAnswerTheirTextAndChangeNothing) {
  const auto id = save(artisan_form("Martin", 3));
  // Takes the form by value, so each case alters its own copy.
  auto with = [](Json form, const std::string& key, Json value) {
    form[key] = std::move(value);
    return form;
  };
  // A missing key is a different case from an empty string: artisan_form sends notes as "", which
  // is accepted.
  auto no_notes = artisan_form("X");
  no_notes.erase("notes");
  struct Case {
    Json form;
    std::string want;
  };
  // The first id matches no row, since one contractor exists. Rating 9 is tried with and without
  // an id to cover update and insert, while 0 and -1 fall under the lower bound of 1. The last
  // form is positional, with the id first, and is one value short of 11.
  const std::vector<Case> cases = {
      {with(artisan_form("Martin"), "id", id + 100), "Artisan introuvable."},
      {with(artisan_form("Martin", 9), "id", id), "La note doit être comprise entre 1 et 5."},
      {artisan_form("Neuf", 9), "La note doit être comprise entre 1 et 5."},
      {artisan_form("Zéro", 0), "La note doit être comprise entre 1 et 5."},
      {artisan_form("Moins", -1), "La note doit être comprise entre 1 et 5."},
      {no_notes, "invalid args `form` for command `save_artisan`: missing field `notes`"},
      {Json::array({nullptr, "X", "", "", "", "", "", "", nullptr, ""}),
       "invalid args `form` for command `save_artisan`: invalid length 10, expected struct ArtisanForm with 11 "
       "elements"},
  };
  // Taken after the one valid save, so every refusal is compared with the same state.
  const auto before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form.dump());
    const auto text = err("save_artisan", {{"form", c.form}});
    EXPECT_EQ(text, c.want);
    // The bank details and the registration number never show in an error.
    EXPECT_EQ(text.find("FR76"), std::string::npos);
    EXPECT_EQ(text.find("00010"), std::string::npos);
    EXPECT_EQ(snapshot(), before);
  }
}

// Deletion clears artisan_id on the works and removes the contractor's document rows, but leaves
// the files on disk.
TEST_F(ArtisanTest, DeleteKeepsTheWorksWithoutContractorAndTheFiles) {
  const auto id = save(artisan_form("Martin"));
  const auto kept = save(artisan_form("Dupont"));
  add_work(id, "termine", 1, 1);
  add_work(id, "en_cours", 1, 1);
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(dir / ("piece" + std::to_string(i) + ".pdf"));
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // delete runs.
    std::ofstream(files.back()) << "%PDF";
    sql("INSERT INTO contractor_documents (contractor_id, file_path) VALUES (?1, ?2)", id, files.back().string());
  }
  // A document of the other contractor, which must be the one row left out of four.
  sql("INSERT INTO contractor_documents (contractor_id, file_path) VALUES (?1, 'other.pdf')", kept);

  EXPECT_EQ(ok("delete_artisan", {{"id", id}}), nullptr);
  EXPECT_EQ(count("travaux WHERE artisan_id IS NULL"), 2);
  EXPECT_EQ(count("contractor_documents"), 1);
  EXPECT_EQ(count("trash_entry"), 0);
  for (const auto& f : files) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  EXPECT_EQ(listed_names(), std::vector<std::string>{"Dupont"});

  const auto before = snapshot();
  // Deleting an id that is already gone succeeds with null and writes nothing.
  EXPECT_EQ(ok("delete_artisan", {{"id", id}}), nullptr);
  EXPECT_EQ(snapshot(), before);
  // An unknown contractor gives an empty list here, whereas get_contractor_details refuses it.
  EXPECT_EQ(ok("get_contractor_stats", {{"contractorId", id}}), Json::array());
}

TEST_F(ArtisanTest, StatisticsAverageTheCompletedWorksActualCost) {
  const auto id = save(artisan_form("Martin"));
  auto stats = stats_of(id);
  // A contractor without works still gets a row, with zero figures and a null date.
  EXPECT_EQ(stats,
            Json::parse(R"({"contractor_id":)" + std::to_string(id) +
                        R"(,"contractor_name":"Martin","total_jobs":0,"completed_jobs":0,"total_planned_cost":0.0,
                                   "total_actual_cost":0.0,"last_intervention_date":null,"average_cost":0.0})"));
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, double>> works;  // status, actual cost
    std::int64_t completed;
    double total_actual, average;
  };
  // The actual total sums all works, while the average divides the cost of the "termine" works by
  // their number. With 100, 200 and 600, the last finished, the total is 900 and the average 600 /
  // 1. A finished work costing 0 still counts: 1000 / 2 = 500. For the cents, 1.0 / 3 is rounded
  // to 0.33.
  for (const auto& c : std::vector<Case>{
           {"one of two finished", {{"termine", 1000}, {"en_cours", 0}}, 1, 1000, 1000},
           {"both finished", {{"termine", 1000}, {"termine", 0}}, 2, 1000, 500},
           {"neither finished", {{"planifie", 1000}, {"en_cours", 0}}, 0, 1000, 0},
           {"only the completed one counts", {{"planifie", 100}, {"en_cours", 200}, {"termine", 600}}, 1, 900, 600},
           {"another case is not finished", {{"TERMINE", 100}, {"termine", 300}}, 1, 400, 300},
           {"cents, to the cent", {{"termine", 0.1}, {"termine", 0.2}, {"termine", 0.7}}, 3, 1.0, 0.33},
       }) {
    SCOPED_TRACE(c.name);
    // The contractor is reused between cases, so its earlier works must go first.
    sql("DELETE FROM travaux");
    for (const auto& [statut, reel] : c.works) add_work(id, statut, 10, reel);
    stats = stats_of(id);
    EXPECT_EQ(stats["total_jobs"], c.works.size());
    EXPECT_EQ(stats["completed_jobs"], c.completed);
    // Each work is planned at 10 whatever its status, so three works give 30.
    EXPECT_EQ(stats["total_planned_cost"], 10.0 * static_cast<double>(c.works.size()));
    EXPECT_EQ(stats["total_actual_cost"], c.total_actual);
    EXPECT_EQ(stats["average_cost"], c.average);
  }
}

TEST_F(ArtisanTest, LastInterventionIsTheGreatestOfEachWorksFirstDate) {
  const auto id = save(artisan_form("Martin"));
  save(artisan_form("b"));
  save(artisan_form("A"));
  add_work(id, "termine", 0, 0, "2024-03-01");
  add_work(id, "termine", 0, 0, std::nullopt, "2024-05-10");
  // The actual end goes before the planned end, so this work counts as 2024-04-20. Were 2024-06-30
  // used, it would become the latest date and the expected 2024-05-10 would fail.
  add_work(id, "termine", 0, 0, std::nullopt, "2024-06-30", "2024-04-20");
  // A work without dates adds nothing to the last intervention but is still one of the four jobs.
  add_work(id, "termine", 0, 0);
  EXPECT_EQ(stats_of(id)["last_intervention_date"], "2024-05-10");
  // Works of other owners and soft-deleted works count like the others.
  sql("UPDATE travaux SET owner_id = 999, deleted_at = CURRENT_TIMESTAMP");
  EXPECT_EQ(stats_of(id)["total_jobs"], 4);

  std::vector<std::string> names;
  // Without a contractorId the command answers for all contractors, sorted with case folded: plain
  // byte order would put "Martin" before "b".
  for (const auto& s : ok("get_contractor_stats", Json::object())) names.push_back(s["contractor_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "Martin"}));
}

TEST_F(ArtisanTest, DetailsListTheInterventionsLatestFirstAndCountTheDocuments) {
  const auto id = save(artisan_form("Martin", 4));
  const auto w1 = add_work(id, "termine", 100, 120, "2024-03-01");
  const auto w2 = add_work(id, "en_cours", 200, 0, std::nullopt, "2024-05-10");
  const auto w3 = add_work(id, "termine", 300, 280, std::nullopt, "2024-06-30", "2024-04-20");
  const auto w4 = add_work(id, "planifie", 0, 0);
  const auto w5 = add_work(id, "planifie", 0, 0, "2024-03-01");
  sql("INSERT INTO contractor_documents (contractor_id, file_path, expiration_date) VALUES (?1, 'a', ?2)", id,
      "2020-01-01");
  // The date is relative to now so that the document stays soon to expire whenever the test runs.
  // The third document has no expiration date and enters neither count.
  sql("INSERT INTO contractor_documents (contractor_id, file_path, expiration_date) VALUES (?1, 'b', ?2)", id,
      format_local(std::chrono::system_clock::now() + std::chrono::days(10), "%Y-%m-%d"));
  sql("INSERT INTO contractor_documents (contractor_id, file_path) VALUES (?1, 'c')", id);

  const auto details = ok("get_contractor_details", {{"contractorId", id}});
  // Collected in the order of the answer, so the comparison pins the order of the keys as well as
  // their names.
  std::vector<std::string> keys;
  for (const auto& [key, value] : details.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "nom", "specialite", "telephone", "email", "siret", "assurance",
                                            "rib", "rating", "rating_comment", "notes", "stats", "documents_expired",
                                            "documents_to_renew", "documents", "interventions"}));
  EXPECT_EQ(details["rating"], 4);
  EXPECT_EQ(details["stats"]["total_jobs"], 5);
  EXPECT_EQ(details["stats"]["last_intervention_date"], "2024-05-10");
  EXPECT_EQ(details["documents_expired"], 1);
  EXPECT_EQ(details["documents_to_renew"], 1);
  EXPECT_EQ(details["documents"].size(), 3U);
  std::vector<std::int64_t> order;
  for (const auto& i : details["interventions"]) order.push_back(i["work_id"]);
  // Dates run from 2024-05-10 (w2) through 2024-04-20 (w3) to 2024-03-01. w5 and w1 share that
  // last date, and the later id comes first. w4 has no date and goes last.
  EXPECT_EQ(order, (std::vector<std::int64_t>{w2, w3, w5, w1, w4}));
  EXPECT_EQ(details["interventions"][1]["date"], "2024-04-20");
  EXPECT_EQ(details["interventions"][4]["date"], nullptr);
  EXPECT_EQ(details["interventions"][1]["cout_reel"], 280.0);

  ok("delete_artisan", {{"id", id}});
  EXPECT_EQ(err("get_contractor_details", {{"contractorId", id}}), "Artisan introuvable.");
}

}  // namespace
}  // namespace fw::test
