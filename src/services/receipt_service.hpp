#pragma once
// Rent receipts as files: what a receipt of the active owner prints, and the
// rendering of one tenant's month into the receipts folder with its register row.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/quittance_pdf.hpp"
#include "services/app_state.hpp"
#include "services/texts/quittance.hpp"

namespace fw {

// Receipt states, as stored in etat_quittance_ref.
inline constexpr std::int64_t kEtatGeneree = 1;
inline constexpr std::int64_t kEtatValidee = 2;
inline constexpr std::int64_t kEtatEnvoyee = 3;
inline constexpr std::int64_t kEtatArchivee = 4;

// What every receipt of the active owner shares; a batch reads it once.
struct ReceiptSource {
  std::int64_t owner = 0;
  std::filesystem::path documents;
  std::optional<ReceiptLandlord> landlord;  // none: no landlord identity to print
  std::optional<SignatureJpeg> signature;   // filled by prepare_signature
};

// The caller holds the connection.
Result<ReceiptSource> read_receipt_source(Database& db, std::int64_t owner,
                                          const std::filesystem::path& default_documents);

// Decodes the landlord's signature; done without the connection.
void prepare_signature(ReceiptSource& source);

// Renders the receipt of one tenant and month and records it in state
// VALIDEE; fails with kDonneesManquantes when there is no landlord identity
// or no rent row for the month. Takes the connection itself and lets it go
// while it renders: the caller must not hold it.
Result<std::string> generate_receipt(AppState& state, const ReceiptSource& source, std::int64_t locataire_id,
                                     const std::string& mois);

// The receipts of the tenants `ids` for the month, as generate_receipt makes
// one: answers, in the order of `ids`, each file's path or the tenant's error.
// A chunk's rows are read under the connection, its files drawn and written
// without it and made durable together (no file is ever half-written under
// its name), then its receipts recorded in one transaction. The caller must
// not hold the connection.
std::vector<Result<std::string>> generate_receipts(AppState& state, const ReceiptSource& source,
                                                   std::span<const std::int64_t> ids, const std::string& mois);

}  // namespace fw
