#pragma once
// What every reader of a work derives from it: the budget variance, the
// overdue flag, the schedule figures, and the detail view of one work.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/work_documents.hpp"
#include "util/money.hpp"
#include "util/record.hpp"
#include "util/sqlite.hpp"

namespace fw {

// A "%Y-%m-%d" text as a date; none for an absent or unreadable one.
std::optional<std::chrono::year_month_day> read_work_date(const std::optional<std::string>& text);

// Whole calendar days from `from` to `to` (negative when `to` comes first).
long days_between(std::chrono::year_month_day from, std::chrono::year_month_day to);

// A work is overdue when it is not "termine" (exactly) and its planned end,
// read as "%Y-%m-%d", is before today. An absent or unreadable date is never overdue.
bool is_travaux_overdue(std::string_view statut, const std::optional<std::string>& date_fin_prevue,
                        std::chrono::year_month_day today);

struct BudgetVariance {
  Money amount;                   // actual minus planned, to the cent
  std::optional<double> percent;  // of the planned cost, unrounded; none when it is 0
};

BudgetVariance budget_variance(double cout_prevu, double cout_reel);

// A work's own columns, as a form saves them and as a read gives them back.
struct WorkFields {
  std::optional<std::int64_t> immeuble_id;
  std::optional<std::int64_t> lot_id;
  std::optional<std::int64_t> artisan_id;
  std::string titre;
  std::string description;
  std::string categorie;
  std::optional<std::string> date_debut;
  std::optional<std::string> date_fin_prevue;
  std::optional<std::string> date_fin_reelle;
  // Typed by the form, and older files hold costs beyond the stored range.
  TypedEuros cout_prevu = 0;
  TypedEuros cout_reel = 0;
  std::string priority;
  std::string statut;
  std::string notes;
};

// The eighteen columns of the works list query, in order.
struct TravauxRow : WorkFields {
  std::int64_t id = 0;
  std::optional<std::string> immeuble_nom;
  std::optional<std::string> lot_ref;
  std::optional<std::string> artisan_nom;
};
FW_RECORD(TravauxRow, id, immeuble_id, immeuble_nom, lot_id, lot_ref, artisan_id, artisan_nom, titre, description,
          categorie, date_debut, date_fin_prevue, date_fin_reelle, cout_prevu, cout_reel, priority, statut, notes)

// A work as the lists show it: its row with its variance and its overdue flag.
struct Travaux : TravauxRow {
  Money budget_variance_amount;
  std::optional<double> budget_variance_percent;
  bool is_overdue = false;
};
FW_RECORD(Travaux, id, immeuble_id, immeuble_nom, lot_id, lot_ref, artisan_id, artisan_nom, titre, description,
          categorie, date_debut, date_fin_prevue, date_fin_reelle, cout_prevu, cout_reel, priority, statut,
          budget_variance_amount, budget_variance_percent, is_overdue, notes)

// One list row with its variance and its overdue flag against `today`.
Travaux map_travaux_row(TravauxRow&& row, std::chrono::year_month_day today);

struct WorkDetails : Travaux {
  std::optional<std::int64_t> planned_duration_days;
  std::int64_t delay_days = 0;
  std::optional<std::int64_t> artisan_rating;
  std::optional<std::string> artisan_telephone;
  std::optional<std::string> artisan_email;
  std::int64_t documents_count = 0;
  std::vector<WorkDocument> documents;
};
FW_RECORD(WorkDetails, id, titre, description, categorie, priority, statut, is_overdue, cout_prevu, cout_reel,
          budget_variance_amount, budget_variance_percent, date_debut, date_fin_prevue, date_fin_reelle,
          planned_duration_days, delay_days, immeuble_id, immeuble_nom, lot_id, lot_ref, artisan_id, artisan_nom,
          artisan_rating, artisan_telephone, artisan_email, notes, documents_count, documents)

// Days from the planned end to the actual end when it came later; without an
// actual end, to today for an unfinished work past its planned end; else 0.
std::int64_t work_delay_days(std::string_view statut, std::optional<std::chrono::year_month_day> fin_prevue,
                             std::optional<std::chrono::year_month_day> fin_reelle, std::chrono::year_month_day today);

// The detail of one work, whatever its owner; kWorkNotFoundText for an unknown id.
// The caller holds the connection.
Result<WorkDetails> compute_work_details(Database& db, std::int64_t work_id, std::chrono::year_month_day today);

}  // namespace fw
