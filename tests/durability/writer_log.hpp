#pragma once
// The lines that the durability child prints for its committed writes, and
// their check against a database.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "util/sqlite.hpp"

namespace fw::test {

inline const char* durability_child_binary() { return FW_DURABILITY_CHILD; }

// The child's environment: its home and data folders under `home`.
inline std::map<std::string, std::string> durability_child_env(const std::filesystem::path& home) {
  return {{"HOME", home.string()}, {"XDG_DATA_HOME", (home / "xdg").string()}};
}

// Every line the child had printed by now, and perhaps a few more.
inline void read_printed_so_far(ChildProcess& child, std::vector<std::string>& lines) {
  // A read without waiting only takes lines already buffered; a wait on an
  // empty buffer empties the pipe into it (a wait under 2 ms rounds to none).
  while (auto line = child.read_line(std::chrono::milliseconds(0))) lines.push_back(*line);
  if (auto line = child.read_line(std::chrono::milliseconds(5))) lines.push_back(*line);
  while (auto line = child.read_line(std::chrono::milliseconds(0))) lines.push_back(*line);
}

// Reads what the child prints until `until`, and what it had printed by then;
// returns when the first line read before `until` came.
inline std::optional<std::chrono::steady_clock::time_point> read_lines_until(
    ChildProcess& child, std::chrono::steady_clock::time_point until, std::vector<std::string>& lines) {
  std::optional<std::chrono::steady_clock::time_point> first_line_at;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (auto line = child.read_line(left)) {
      if (!first_line_at) first_line_at = std::chrono::steady_clock::now();
      lines.push_back(*line);
    }
  }
  read_printed_so_far(child, lines);
  return first_line_at;
}

// Everything left in the pipe of a child that has ended.
inline void read_remaining_lines(ChildProcess& child, std::vector<std::string>& lines) {
  while (auto line = child.read_line(std::chrono::milliseconds(500))) lines.push_back(*line);
}

// Whether the write a line reports is in the database with its values.
inline Result<bool> write_is_present(Database& db, const std::string& line) {
  std::istringstream in(line);
  std::string kind;
  in >> kind;
  if (kind == "owner") {
    std::int64_t id = 0;
    std::string name;
    in >> id >> name;
    for (auto& c : name) c = c == '_' ? ' ' : c;
    return db.query_one<bool>("SELECT COUNT(*) = 1 FROM owner WHERE id = ?1 AND name = ?2", id, name);
  }
  if (kind == "locataire") {
    std::int64_t id = 0;
    std::string nom;
    double loyer = 0;
    in >> id >> nom >> loyer;
    return db.query_one<bool>("SELECT COUNT(*) = 1 FROM locataire WHERE id = ?1 AND nom = ?2 AND loyer = ?3", id, nom,
                              loyer);
  }
  if (kind == "loyer") {
    std::int64_t locataire = 0;
    std::string mois;
    double montant = 0;
    in >> locataire >> mois >> montant;
    return db.query_one<bool>(
        "SELECT COUNT(*) = 1 FROM loyer_mensuel WHERE locataire_id = ?1 AND mois = ?2 AND montant_locataire = ?3",
        locataire, mois, montant);
  }
  if (kind == "trash") {
    std::int64_t locataire = 0;
    in >> locataire;
    return db.query_one<bool>(
        "SELECT COUNT(*) >= 1 FROM locataire l JOIN trash_entry t ON t.entity_type = 'locataire' AND t.entity_id = "
        "l.id "
        "WHERE l.id = ?1 AND l.deleted_at IS NOT NULL",
        locataire);
  }
  if (kind == "quittance") {
    std::int64_t locataire = 0;
    std::string mois;
    in >> locataire >> mois;
    return db.query_one<bool>("SELECT COUNT(*) = 1 FROM quittance WHERE locataire_id = ?1 AND mois = ?2", locataire,
                              mois);
  }
  return fail("unknown line: " + line);
}

inline bool is_write_line(const std::string& line) { return line != "ready"; }

}  // namespace fw::test
