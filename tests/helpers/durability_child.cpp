// A child process for the durability and backup tests: writes through the
// dispatcher, printing one line per committed write, until it is killed; or
// makes one backup.
//
//   durability_child write <database> <documents> <run> [append]
//   durability_child backup <database> <documents> <target folder>
//   durability_child receipts <database> <documents> <tenants>
//
// Lines written (each only once its command has answered):
//   owner <id> <name>
//   locataire <id> <nom> <loyer>
//   loyer <locataire id> <mois> <montant_locataire>
//   trash <locataire id>
//   quittance <locataire id> <mois>
// "append" writes owners, tenants and months only: no row is changed once written.
// "receipts" makes the tenants and their month, prints "ready", then generates
// the month's receipts of all of them over and over, printing "batch <n>" after
// each batch.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "lib/dispatcher.hpp"
#include "util/dates.hpp"
#include "util/json.hpp"

namespace {

using fw::Json;

// Unbuffered, so that a line is out of the process before the next write starts.
void say(const std::string& line) {
  // The newline is joined on first, so one buffer holds the whole line and the loop below tracks a
  // single offset.
  const std::string text = line + "\n";
  std::size_t done = 0;
  // write() may accept just part of the buffer; `done` counts the bytes already out and the next
  // pass resumes from there.
  while (done < text.size()) {
    const auto n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    // With its output gone the child stops with status 3 on the spot: _Exit runs no destructors or
    // exit handlers, so the state gets no orderly close.
    if (n <= 0) std::_Exit(3);
    done += static_cast<std::size_t>(n);
  }
}

// Sends the arguments as compact JSON text and parses the answer back. A refusal goes to stderr
// and comes back as nullopt; a command that answers JSON null still gives a filled optional, so
// callers test the optional itself, not its content.
std::optional<Json> call(fw::AppState& state, const std::string& command, const Json& args) {
  auto answer = fw::invoke_command(&state, command, fw::dump_compact(args));
  if (!answer) {
    std::fprintf(stderr, "%s: %s\n", command.c_str(), answer.error().c_str());
    return std::nullopt;
  }
  return Json::parse(*answer);
}

// The database is opened before the documents folder is made, so a failed opening exits with
// status 2 and leaves no new folder behind.
std::unique_ptr<fw::AppState> open_state(const char* database, const char* documents) {
  auto db = fw::db::open_database(database);
  if (!db) {
    std::fprintf(stderr, "open: %s\n", db.error().c_str());
    std::exit(2);
  }
  std::filesystem::create_directories(documents);
  // The second folder is the one holding the database: /tmp/t/app.db gives /tmp/t. A bare file
  // name would give an empty path.
  return std::make_unique<fw::AppState>(documents, std::filesystem::path(database).parent_path(), std::move(*db));
}

// The answer is dropped: a refusal shows on stderr and the caller carries on.
void save_landlord(fw::AppState& state) {
  (void)call(state, "save_bailleur",
             {{"bailleur",
               {{"id", 0},
                {"nom", "Claire Fontaine"},
                {"societe", ""},
                {"adresse", "12 rue Victor Hugo"},
                {"codepostal", "69002"},
                {"ville", "Lyon"},
                {"siret", ""},
                {"email", ""},
                {"telephone", ""},
                {"signature_path", ""}}}});
}

// Runs one command per pass and does not return. A refused command prints no line on stdout and
// the loop goes on, so the lines printed are the writes a reader may expect to find.
int write_forever(fw::AppState& state, const std::string& run, bool append) {
  if (!append) {
    save_landlord(state);
  }
  say("ready");
  // Seeding from the run's name makes the draws repeatable with the same standard library, as long
  // as the commands give the same answers.
  std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(run)));
  std::vector<std::int64_t> tenants;
  // 0 stands for no tenant yet and forces a creation before any month is written. `months` is the
  // offset of the next month for the current tenant.
  std::int64_t tenant = 0;
  int months = 0;
  for (int n = 0;; ++n) {
    const std::string tag = run + "-" + std::to_string(n);
    // Out of ten draws, 0 makes an owner, 1 and 2 a tenant, 3 deletes one, 4 makes a receipt and 5
    // to 9 write a month. A 3 or 4 whose conditions fail writes a month too.
    const unsigned pick = rng() % 10;
    if (pick == 0) {
      auto id = call(state, "save_owner",
                     {{"form",
                       {{"id", nullptr},
                        {"name", "Structure " + tag},
                        {"legal_type", "sci"},
                        {"email", ""},
                        {"phone", ""},
                        {"active", true}}}});
      // The line has an underscore where the stored name has a space: "Structure a-7" is printed
      // as "Structure_a-7", which keeps the name in one field.
      if (id) say("owner " + id->dump() + " Structure_" + tag);
    } else if (pick <= 2 || tenant == 0 || months >= 24) {
      // Also reached when the current tenant has had 24 months. Rents run from 400.5 to 899.5 (n =
      // 7 gives 407.5); halves are exact in binary, so the printed figure is the one sent.
      const double loyer = 400 + n % 500 + 0.5;
      auto id = call(state, "create_locataire",
                     {{"form",
                       {{"id", nullptr},
                        {"nom", "Locataire_" + tag},
                        {"adresse", ""},
                        {"codepostal", ""},
                        {"ville", ""},
                        {"logement", ""},
                        {"lot_id", nullptr},
                        {"email", ""},
                        {"telephone", ""},
                        {"loyer", loyer},
                        {"charges", 40},
                        {"caf_fixe", nullptr},
                        {"encours_initial", 0}}}});
      if (id) {
        tenant = id->get<std::int64_t>();
        // The current tenant is the last element; the deletion branch relies on this when it draws
        // an index below size() - 1. With three tenants it can pick 0 or 1.
        tenants.push_back(tenant);
        months = 0;
        say("locataire " + id->dump() + " Locataire_" + tag + " " + Json(loyer).dump());
      }
    } else if (pick == 3 && !append && tenants.size() > 1) {
      // Soft-deletes an earlier tenant, never the one receiving months.
      const std::int64_t victim = tenants[rng() % (tenants.size() - 1)];
      auto done = call(state, "soft_delete_entity",
                       {{"entityType", "locataire"}, {"entityId", victim}, {"reason", "Départ " + tag}});
      // Removed even when the command was refused, so the same tenant is not picked again; erasing
      // keeps the order, and the current tenant stays last.
      std::erase(tenants, victim);
      if (done) say("trash " + std::to_string(victim));
    } else if (pick == 4 && !append && months > 0) {
      // The same key as the latest upsert_loyer for this tenant. Two such draws in a row ask for
      // the same receipt again and print the same line twice.
      const std::string mois = fw::month_key(2020, months - 1);
      if (call(state, "generate_quittance", {{"locataireId", tenant}, {"mois", mois}})) {
        say("quittance " + std::to_string(tenant) + " " + mois);
      }
    } else {
      // The offset moves on before the answer is known, so a refused month is skipped and not
      // tried again.
      const std::string mois = fw::month_key(2020, months++);
      // From 100.25 to 999.25; quarters are exact in binary as well.
      const double montant = 100 + n % 900 + 0.25;
      auto done = call(state, "upsert_loyer",
                       {{"form",
                         {{"locataire_id", tenant},
                          {"mois", mois},
                          {"montant_locataire", montant},
                          {"montant_caf", 0},
                          {"paiement_date", nullptr},
                          {"paiement_moyen", nullptr},
                          {"commentaire", nullptr}}}});
      if (done) say("loyer " + std::to_string(tenant) + " " + mois + " " + Json(montant).dump());
    }
  }
}

int receipts_forever(fw::AppState& state, int tenants) {
  save_landlord(state);
  // A later run goes on with the tenants of the first.
  auto existing = call(state, "list_locataires", Json::object());
  if (!existing) return 1;
  // Counting starts at the number already stored: with 3 tenants present and 5 asked for,
  // "Locataire 3" and "Locataire 4" are added; with 5 or more, none.
  for (int i = static_cast<int>(existing->size()); i < tenants; ++i) {
    auto id = call(state, "create_locataire",
                   {{"form",
                     {{"id", nullptr},
                      {"nom", "Locataire " + std::to_string(i)},
                      {"adresse", "3 rue des Lilas"},
                      {"codepostal", "69003"},
                      {"ville", "Lyon"},
                      {"logement", ""},
                      {"lot_id", nullptr},
                      {"email", ""},
                      {"telephone", ""},
                      {"loyer", 600},
                      {"charges", 40},
                      {"caf_fixe", nullptr},
                      {"encours_initial", 0}}}});
    if (!id) return 1;
    // 640 is the rent of 600 plus the charges of 40. The month has to be the one the batches below
    // ask for.
    auto month = call(state, "upsert_loyer",
                      {{"form",
                        {{"locataire_id", *id},
                         {"mois", "2024-03"},
                         {"montant_locataire", 640},
                         {"montant_caf", 0},
                         {"paiement_date", "2024-03-05"},
                         {"paiement_moyen", "virement"},
                         {"commentaire", nullptr}}}});
    if (!month) return 1;
  }
  say("ready");
  for (int n = 1;; ++n) {
    // Unlike the write loop, the first refusal ends the process, with status 1.
    if (!call(state, "generate_all_locataires_for_mois", {{"mois", "2024-03"}})) return 1;
    say("batch " + std::to_string(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // "write" needs a run name; a further word other than "append" is ignored.
  if (argc >= 5 && std::string(argv[1]) == "write") {
    auto state = open_state(argv[2], argv[3]);
    return write_forever(*state, argv[4], argc >= 6 && std::string(argv[5]) == "append");
  }
  if (argc == 5 && std::string(argv[1]) == "backup") {
    auto state = open_state(argv[2], argv[3]);
    // Printed once the database is open and before the copy starts, so a parent waiting for this
    // line can act while the backup runs.
    say("ready");
    auto copy = call(*state, "create_database_backup", {{"targetDir", argv[4]}});
    if (!copy) return 1;
    say("backup " + copy->get<std::string>());
    return 0;
  }
  if (argc == 5 && std::string(argv[1]) == "receipts") {
    auto state = open_state(argv[2], argv[3]);
    // atoi turns text that is no number into 0, in which case no tenant is created.
    return receipts_forever(*state, std::atoi(argv[4]));
  }
  std::fprintf(stderr,
               "usage: durability_child write <database> <documents> <run> [append]\n"
               "       durability_child backup <database> <documents> <target folder>\n"
               "       durability_child receipts <database> <documents> <tenants>\n");
  return 2;
}
