// Documents seen together: the expiry alerts of every owner, the combined list
// of the active owner's work and contractor documents, and the contract
// register with its expiring documents.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "commands/contract_documents.hpp"
#include "services/document_store.hpp"
#include "support/test_support.hpp"
#include "util/dates.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

std::string day_from_today(int offset) {
  const auto day =
      std::chrono::year_month_day(std::chrono::sys_days(local_calendar_today()) + std::chrono::days(offset));
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                     static_cast<unsigned>(day.day()));
}

std::vector<std::int64_t> ids_of(const Json& list, const char* key = "id") {
  std::vector<std::int64_t> ids;
  for (const auto& item : list) ids.push_back(item[key].get<std::int64_t>());
  return ids;
}

std::vector<std::string> keys_of(const Json& item) {
  std::vector<std::string> keys;
  for (const auto& entry : item.items()) keys.push_back(entry.key());
  return keys;
}

class DocumentsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    owner = ok("get_active_owner_id").get<std::int64_t>();
    other = add_owner("SCI Voisine");
  }

  std::int64_t work(const std::string& titre, std::optional<std::int64_t> building, std::int64_t work_owner) {
    return insert("INSERT INTO travaux (immeuble_id, titre, owner_id) VALUES (?1, ?2, ?3)", building, titre,
                  work_owner);
  }
  std::int64_t contractor(const std::string& nom, std::optional<std::int64_t> contractor_owner) {
    return insert("INSERT INTO artisan (nom, owner_id) VALUES (?1, ?2)", nom, contractor_owner);
  }
  std::int64_t work_doc(std::int64_t id, std::int64_t work_id, const std::string& type,
                        const std::optional<std::string>& expiration,
                        const std::string& uploaded_at = "2025-01-01 10:00:00") {
    return insert(
        "INSERT INTO work_documents (id, work_id, document_type, file_path, original_filename, uploaded_at, "
        "expiration_date, comment) VALUES (?1, ?2, ?3, '/demo/travaux/x.pdf', ?4, ?5, ?6, 'note')",
        id, work_id, type, "travaux_" + std::to_string(id) + ".pdf", uploaded_at, expiration);
  }
  std::int64_t contractor_doc(std::int64_t id, std::int64_t contractor_id, const std::string& type,
                              const std::optional<std::string>& expiration) {
    return insert(
        "INSERT INTO contractor_documents (id, contractor_id, document_type, file_path, original_filename, "
        "expiration_date) VALUES (?1, ?2, ?3, '/demo/artisans/x.pdf', ?4, ?5)",
        id, contractor_id, type, "artisan_" + std::to_string(id) + ".pdf", expiration);
  }

  std::int64_t owner = 0, other = 0;
};

TEST_F(DocumentsTest, AlertsListWorksThenContractorsOfEveryOwner) {
  EXPECT_EQ(ok("get_document_alerts"),
            (Json{{"expired_count", 0}, {"expiring_soon_count", 0}, {"items", Json::array()}}));

  const auto building = add_building("Les Tilleuls", other);
  const auto roof = work("Toiture", building, other);
  const auto plumber = contractor("Plomberie Durand", other);
  work_doc(5, roof, "devis", day_from_today(3));
  work_doc(6, roof, "devis", day_from_today(31));
  work_doc(7, roof, "devis", "01/05/2024");
  work_doc(8, roof, "devis", std::nullopt);
  contractor_doc(2, plumber, "assurance", day_from_today(-365));
  contractor_doc(3, plumber, "kbis", "2025-02-30");

  const Json alerts = ok("get_document_alerts");
  EXPECT_EQ(alerts["expired_count"], 1);
  EXPECT_EQ(alerts["expiring_soon_count"], 1);
  ASSERT_EQ(alerts["items"].size(), 2u);
  EXPECT_EQ(alerts["items"][0], (Json{{"scope", "work"},
                                      {"document_id", 5},
                                      {"owner_id", roof},
                                      {"owner_name", "Toiture"},
                                      {"document_type", "devis"},
                                      {"original_filename", "travaux_5.pdf"},
                                      {"expiration_date", day_from_today(3)},
                                      {"is_expired", false},
                                      {"expires_soon", true},
                                      {"days_until_expiration", 3}}));
  EXPECT_EQ(
      keys_of(alerts["items"][0]),
      (std::vector<std::string>{"scope", "document_id", "owner_id", "owner_name", "document_type", "original_filename",
                                "expiration_date", "is_expired", "expires_soon", "days_until_expiration"}));
  EXPECT_EQ(alerts["items"][1]["scope"], "contractor");
  EXPECT_EQ(alerts["items"][1]["document_id"], 2);
  EXPECT_EQ(alerts["items"][1]["owner_name"], "Plomberie Durand");
  EXPECT_EQ(alerts["items"][1]["is_expired"], true);
  EXPECT_EQ(alerts["items"][1]["days_until_expiration"], -365);

  // Today and the last day of the window are in.
  work_doc(1, roof, "photo", day_from_today(0));
  work_doc(9, roof, "photo", day_from_today(30));
  EXPECT_EQ(ids_of(ok("get_document_alerts")["items"], "document_id"), (std::vector<std::int64_t>{1, 5, 9, 2}));
}

TEST_F(DocumentsTest, CombinedListHoldsTheActiveOwnersDocumentsNewestFirst) {
  EXPECT_EQ(ok("list_all_documents_ged"), Json::array());
  const auto mine = add_building("Les Tilleuls", owner);
  const auto theirs = add_building("Le Parc", other);
  const auto roof = work("Toiture", mine, other);  // the work's own owner is not what counts
  const auto loose = work("Sans immeuble", std::nullopt, owner);
  const auto foreign = work("Chez le voisin", theirs, owner);
  const auto plumber = contractor("Plomberie Durand", owner);
  const auto nobody = contractor("Sans bailleur", std::nullopt);
  const auto neighbour = contractor("Artisan du voisin", other);

  work_doc(1, roof, "facture", day_from_today(-1), "2025-01-01 10:00:00");
  work_doc(2, roof, "facture d'acompte", day_from_today(31), "2025-02-01 10:00:00");
  work_doc(3, roof, "devis", "2025-02-30", "2025-02-01 10:00:00");
  work_doc(4, loose, "facture", std::nullopt);
  work_doc(5, foreign, "facture", std::nullopt);
  contractor_doc(1, plumber, "facture", day_from_today(0));
  contractor_doc(7, nobody, "facture", std::nullopt);
  contractor_doc(8, neighbour, "facture", std::nullopt);

  const Json all = ok("list_all_documents_ged");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0]["scope"], "artisan");
  EXPECT_EQ(ids_of(all), (std::vector<std::int64_t>{1, 3, 2, 1}));
  EXPECT_EQ(keys_of(all[0]),
            (std::vector<std::string>{"id", "scope", "owner_id", "owner_label", "document_type", "original_filename",
                                      "file_path", "uploaded_at", "expiration_date", "comment", "is_expired",
                                      "expires_soon", "days_until_expiration"}));
  EXPECT_EQ(all[0]["owner_label"], "Plomberie Durand");
  EXPECT_EQ(all[0]["owner_id"], plumber);
  EXPECT_EQ(all[0]["days_until_expiration"], 0);
  EXPECT_EQ(all[0]["expires_soon"], true);
  EXPECT_EQ(all[0]["uploaded_at"], scalar<std::string>("SELECT CURRENT_TIMESTAMP"));
  EXPECT_EQ(all[0]["comment"], "");
  EXPECT_EQ(all[1]["days_until_expiration"], nullptr);
  EXPECT_EQ(all[2]["days_until_expiration"], 31);
  EXPECT_EQ(all[2]["expires_soon"], false);
  EXPECT_EQ(all[3]["scope"], "travaux");
  EXPECT_EQ(all[3]["is_expired"], true);
  EXPECT_EQ(all[3]["owner_label"], "Toiture");
  EXPECT_EQ(all[3]["comment"], "note");

  struct Case {
    Json scope;
    Json type;
    std::vector<std::string> want;  // scope letter and id
  };
  const std::vector<Case> cases = {
      {"travaux", nullptr, {"t3", "t2", "t1"}},
      {"artisan", nullptr, {"a1"}},
      {"Travaux", nullptr, {}},
      {"", nullptr, {}},
      {"chantier", nullptr, {}},
      {nullptr, "facture", {"a1", "t1"}},
      {nullptr, "Facture", {}},
      {nullptr, "facture d'acompte", {"t2"}},
      {nullptr, "", {}},
      {"travaux", "facture", {"t1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scope.dump() + " " + c.type.dump());
    std::vector<std::string> got;
    for (const auto& d : ok("list_all_documents_ged", {{"scope", c.scope}, {"documentType", c.type}})) {
      got.push_back(d["scope"].get<std::string>().substr(0, 1) + std::to_string(d["id"].get<std::int64_t>()));
    }
    EXPECT_EQ(got, c.want);
  }
}

class ContractDocumentsTest : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    building = add_building("Les Tilleuls", owner);
    lot = add_lot(building, "A1", owner);
    tenant = insert("INSERT INTO locataire (nom, owner_id) VALUES ('Jeanne Martin', ?1)", owner);
    // The lease row names another owner: its tenant's owner is what counts.
    lease = insert("INSERT INTO bail (locataire_id, owner_id) VALUES (?1, ?2)", tenant, other);
    foreign_building = add_building("Le Parc", other);
    foreign_lot = add_lot(foreign_building, "P1", other);
    foreign_tenant = insert("INSERT INTO locataire (nom, owner_id) VALUES ('Paul Durand', ?1)", other);
    foreign_lease = insert("INSERT INTO bail (locataire_id, owner_id) VALUES (?1, ?2)", foreign_tenant, owner);
    source = dir / "incoming/bail signé.pdf";
    fs::create_directories(source.parent_path());
    std::ofstream(source, std::ios::binary) << "%PDF bail";
  }

  Json add_args(const std::string& type, std::int64_t id, const fs::path& from) {
    return {{"entityType", type},
            {"entityId", id},
            {"docType", "contrat"},
            {"title", ""},
            {"sourceFilePath", from.string()},
            {"expirationDate", nullptr},
            {"comment", nullptr}};
  }
  std::int64_t add(const std::string& type, std::int64_t id, const Json& expiration = nullptr) {
    Json args = add_args(type, id, source);
    args["expirationDate"] = expiration;
    args["title"] = type + " " + std::to_string(id);
    return ok("add_contract_document", args).get<std::int64_t>();
  }
  std::int64_t row(const std::string& type, std::int64_t id, const std::optional<std::string>& expiration,
                   const std::string& title) {
    return insert(
        "INSERT INTO contract_document (entity_type, entity_id, doc_type, title, file_path, expiration_date) "
        "VALUES (?1, ?2, 'contrat', ?3, '/demo/contrats/x.pdf', ?4)",
        type, id, title, expiration);
  }

  std::int64_t building = 0, lot = 0, tenant = 0, lease = 0;
  std::int64_t foreign_building = 0, foreign_lot = 0, foreign_tenant = 0, foreign_lease = 0;
  fs::path source;
};

TEST_F(ContractDocumentsTest, RefusalsNameTheEntityAndLeaveNothing) {
  struct Case {
    std::string type;
    std::int64_t id;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"immeuble", 999, "Immeuble introuvable"},
      {"immeuble", foreign_building, "Accès non autorisé à cet immeuble"},
      {"lot", 999, "Lot introuvable"},
      {"lot", foreign_lot, "Accès non autorisé à ce lot"},
      {"locataire", 999, "Locataire introuvable"},
      {"locataire", foreign_tenant, "Accès non autorisé à ce locataire"},
      {"bail", 999, "Bail introuvable"},
      {"bail", foreign_lease, "Accès non autorisé à ce bail"},
      {"Bail", lease, std::string(kInvalidEntityTypeText)},
      {"", lease, std::string(kInvalidEntityTypeText)},
      {"contrat", lease, std::string(kInvalidEntityTypeText)},
      {"bail", lease, std::string(kSourceNotFoundText)},
  };
  ok("list_contract_documents");  // the active owner exists before the snapshot
  const auto before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + std::to_string(c.id));
    const fs::path from = c.error == kSourceNotFoundText ? dir / "absent.pdf" : source;
    EXPECT_EQ(err("add_contract_document", add_args(c.type, c.id, from)), c.error);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(fs::exists(documents / "contract_documents"));
  }
  store("documents_base_dir", (dir / "Nouveau dossier").string());
  EXPECT_EQ(err("add_contract_document", add_args("bail", lease, dir / "absent.pdf")), kSourceNotFoundText);
  EXPECT_FALSE(fs::exists(dir / "Nouveau dossier"));
  store("documents_base_dir", "");
  // A tenant without owner cannot be reached.
  const auto orphan = insert("INSERT INTO locataire (nom) VALUES ('Sans bailleur')");
  EXPECT_EQ(err("add_contract_document", add_args("locataire", orphan, source)), "Locataire introuvable");
  // An owner that does not read as one is an error, not a missing tenant.
  const auto unreadable = insert("INSERT INTO locataire (nom, owner_id) VALUES ('Bailleur en texte', 'SCI')");
  const auto kept = snapshot();
  EXPECT_EQ(err("add_contract_document", add_args("locataire", unreadable, source)),
            "Invalid column type Text at index: 0, name: owner_id (expected Integer)");
  EXPECT_EQ(snapshot(), kept);
}

TEST_F(ContractDocumentsTest, AddStoresTheCopyUnderTheEntitysFolder) {
  const auto id = ok("add_contract_document", add_args("bail", lease, source)).get<std::int64_t>();
  const auto second = ok("add_contract_document", add_args("bail", lease, source)).get<std::int64_t>();
  const Json listed = ok("list_contract_documents", {{"entityType", "bail"}, {"entityId", lease}});
  ASSERT_EQ(ids_of(listed), (std::vector<std::int64_t>{second, id}));
  EXPECT_EQ(keys_of(listed[1]), (std::vector<std::string>{"id", "entity_type", "entity_id", "doc_type", "title",
                                                          "file_path", "expiration_date", "comment"}));
  EXPECT_EQ(listed[1]["title"], "");
  EXPECT_EQ(listed[1]["comment"], "");
  EXPECT_EQ(listed[1]["expiration_date"], nullptr);
  const fs::path first_path = listed[1]["file_path"].get<std::string>();
  const fs::path second_path = listed[0]["file_path"].get<std::string>();
  EXPECT_EQ(first_path.parent_path(), documents / "contract_documents" / ("bail_" + std::to_string(lease)));
  EXPECT_EQ(second_path.parent_path(), first_path.parent_path());
  EXPECT_NE(first_path, second_path);
  EXPECT_TRUE(std::regex_match(first_path.filename().string(), std::regex(R"(\d{17}_bail signé( \(2\))?\.pdf)")));
  EXPECT_EQ(read_file(second_path), "%PDF bail");

  // A soft-deleted tenant still receives documents and keeps them listed.
  sql("UPDATE locataire SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", tenant);
  const auto kept = add("locataire", tenant);
  EXPECT_EQ(ids_of(ok("list_contract_documents", {{"entityType", "locataire"}, {"entityId", nullptr}})),
            (std::vector<std::int64_t>{kept}));
}

TEST_F(ContractDocumentsTest, TheRegisterListsTheActiveOwnersDocumentsNewestFirst) {
  const auto on_building = add("immeuble", building);
  const auto on_lot = add("lot", lot);
  const auto on_tenant = add("locataire", tenant);
  const auto on_lease = add("bail", lease);
  row("autre", building, std::nullopt, "type inconnu");
  const auto theirs = row("lot", foreign_lot, std::nullopt, "lot du voisin");
  row("bail", 999, std::nullopt, "bail disparu");
  const auto not_a_date = row("lot", lot, "pas une date", "date illisible");
  const auto removed = row("lot", lot, std::nullopt, "retiré");
  sql("UPDATE contract_document SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", removed);

  EXPECT_EQ(ids_of(ok("list_contract_documents", {{"entityType", nullptr}, {"entityId", nullptr}})),
            (std::vector<std::int64_t>{not_a_date, on_lease, on_tenant, on_lot, on_building}));
  EXPECT_EQ(ids_of(ok("list_contract_documents", {{"entityType", "lot"}, {"entityId", lot}})),
            (std::vector<std::int64_t>{not_a_date, on_lot}));

  ok("set_active_owner_id", {{"ownerId", other}});
  EXPECT_EQ(ids_of(ok("list_contract_documents", {{"entityType", nullptr}, {"entityId", nullptr}})),
            (std::vector<std::int64_t>{theirs}));
}

TEST_F(ContractDocumentsTest, ExpiringDocumentsWithinTheHorizonEarliestFirst) {
  const auto year_ago = row("bail", lease, day_from_today(-365), "assurance ancienne");
  const auto in_thirty = row("lot", lot, day_from_today(30), "diagnostic");
  const auto today = row("immeuble", building, day_from_today(0), "contrat syndic");
  row("locataire", tenant, day_from_today(31), "pièce d'identité");
  row("locataire", tenant, "2025-02-30", "jour inexistant");
  row("locataire", tenant, "pas une date", "texte");
  row("locataire", tenant, std::nullopt, "sans date");
  row("lot", foreign_lot, day_from_today(1), "lot du voisin");
  row("autre", building, day_from_today(1), "type inconnu");
  const auto timed = row("lot", lot, day_from_today(5) + " 09:00:00", "avec heure");

  const Json expiring = ok("list_expiring_contract_documents", {{"days", 30}});
  EXPECT_EQ(ids_of(expiring), (std::vector<std::int64_t>{year_ago, today, timed, in_thirty}));
  EXPECT_EQ(expiring[0]["days_remaining"], -365);
  EXPECT_EQ(
      expiring[1],
      (Json{
          {"id", today}, {"title", "contrat syndic"}, {"expiration_date", day_from_today(0)}, {"days_remaining", 0}}));
  EXPECT_EQ(expiring[2]["days_remaining"], 5);
  EXPECT_EQ(expiring[3]["days_remaining"], 30);

  EXPECT_EQ(ok("list_expiring_contract_documents", {{"days", nullptr}}), expiring);
  EXPECT_EQ(ok("list_expiring_contract_documents", Json::object()), expiring);
  EXPECT_EQ(ids_of(ok("list_expiring_contract_documents", {{"days", -5}})),
            (std::vector<std::int64_t>{year_ago, today}));
  EXPECT_EQ(ok("list_expiring_contract_documents", {{"days", 31}}).size(), 5u);
  EXPECT_EQ(ok("list_expiring_contract_documents", {{"days", std::numeric_limits<std::int64_t>::max()}}).size(), 5u);
}

}  // namespace
}  // namespace fw::test
