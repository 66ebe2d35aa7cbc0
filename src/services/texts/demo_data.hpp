#pragma once
// French texts of the demo data set (commands/demo_data).

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fw {

inline constexpr std::string_view kDemoSeededText =
    "Dataset démo enrichi créé avec succès pour ce propriétaire. Données injectées: immeubles, lots, locataires, "
    "baux, loyers, quittances, impayés, artisans, travaux, documents, banque, calendrier, charges et audit.";
inline constexpr std::string_view kDemoCompletedText =
    "Données démo déjà existantes : lots manquants complétés (incluant Résidence Paix).";
inline constexpr std::string_view kDemoRemovedText = "Données démo enrichies supprimées avec succès.";
// The start of the refusal: "{} ({kind of row}) dépendent {the demo row}. Rien n'a été supprimé."
inline constexpr std::string_view kDemoRemovalBlockedText = "Suppression impossible : des données hors démo";
inline std::string demo_removal_blocked_text(std::string_view holder_kind, std::string_view held_row) {
  return fmt::format("{} ({}) dépendent {}. Rien n'a été supprimé.", kDemoRemovalBlockedText, holder_kind, held_row);
}

// The kind of row of the user's that holds the data set, by table.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kDemoHolderKinds = {{
    {"lot", "lot"},
    {"locataire", "locataire"},
    {"bail", "bail"},
    {"loyer_mensuel", "mois de loyer"},
    {"depense", "dépense"},
    {"quittance", "quittance"},
    {"travaux", "travaux"},
    {"work_documents", "document de travaux"},
    {"contractor_documents", "document d'artisan"},
    {"contract_document", "document contractuel"},
    {"rent_revision_event", "révision de loyer"},
    {"arrears_case", "dossier d'impayé"},
    {"reminder_event", "relance"},
    {"charge_regularization", "régularisation de charges"},
    {"charge_expense", "facture de charges"},
    {"bank_statement_import", "import de relevé"},
    {"bank_txn", "transaction bancaire"},
    {"payment_match", "rapprochement bancaire"},
    {"bank_txn_assignment", "affectation de transaction"},
    {"bank_matching_rule", "règle de rapprochement"},
    {"calendar_event", "échéance"},
    {"audit_log", "entrée du journal"},
}};

// The held demo row of `table`, named by `name` as the pages show it; none for
// a table without its own words.
inline std::optional<std::string> held_demo_row_text(std::string_view table, std::string_view name) {
  if (table == "locataire") return fmt::format("du locataire démo « {} »", name);
  if (table == "immeuble") return fmt::format("de l'immeuble démo « {} »", name);
  if (table == "lot") return fmt::format("du lot démo « {} »", name);
  if (table == "bail") return fmt::format("du bail démo de « {} »", name);
  if (table == "loyer_mensuel") return fmt::format("du mois de loyer démo {}", name);
  if (table == "travaux") return fmt::format("des travaux démo « {} »", name);
  if (table == "artisan") return fmt::format("de l'artisan démo « {} »", name);
  if (table == "arrears_case") return fmt::format("du dossier d'impayé démo de « {} »", name);
  if (table == "bank_account") return fmt::format("du compte bancaire démo « {} »", name);
  if (table == "bank_statement_import") return fmt::format("de l'import de relevé démo « {} »", name);
  if (table == "bank_txn") return fmt::format("de la transaction démo « {} »", name);
  if (table == "charge_category") return fmt::format("de la catégorie de charges démo « {} »", name);
  return std::nullopt;
}

// A held demo row of a table without its own words.
inline std::string unnamed_demo_row_text(std::string_view table, std::int64_t id) {
  return fmt::format("d'une donnée de démo ({} {})", table, id);
}

}  // namespace fw
