#pragma once
// The rent receipt: landlord and tenant blocks, the receipt sentences, the
// financial detail, the footer and the landlord's signature, drawn with
// libharu in the standard Helvetica fonts (a Unicode font for a text holding
// other letters) on one A4 page, or, when long texts would push something off
// it, with its blocks closer together, then with the financial detail, the
// footer and the signature on a second page. A month paid in full gets a
// quittance, a month with a remainder a payment receipt.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/money.hpp"
#include "util/record.hpp"
#include "util/result.hpp"

namespace fw {

struct ReceiptLandlord {
  std::string nom;
  std::string societe;
  std::string adresse;
  std::string codepostal;
  std::string ville;
  std::string siret;
  std::string signature_path;
};
FW_RECORD(ReceiptLandlord, nom, societe, adresse, codepostal, ville, siret, signature_path)

struct ReceiptTenant {
  std::string nom;
  std::string adresse;
  std::string codepostal;
  std::string ville;
  std::string logement;
  std::string email;
  Money loyer;
  Money charges;
};
FW_RECORD(ReceiptTenant, nom, adresse, codepostal, ville, logement, email, loyer, charges)

struct ReceiptMonth {
  std::string mois;
  std::optional<std::string> paiement_date;
  Money montant_locataire;
  Money montant_caf;
  Money total_depenses;
  Money total_du;
  Money total_percu;
  Money reste_a_charge;
  Money encours_cumule;
};
FW_RECORD(ReceiptMonth, mois, paiement_date, montant_locataire, montant_caf, total_depenses, total_du, total_percu,
          reste_a_charge, encours_cumule)

struct ReceiptExpense {
  std::string label;
  Money montant;
};
FW_RECORD(ReceiptExpense, label, montant)

struct ReceiptContent {
  ReceiptLandlord landlord;
  ReceiptTenant tenant;
  ReceiptMonth month;
  std::vector<ReceiptExpense> expenses;  // in label order
};

// The French month and year of a "YYYY-MM" key ("mars 2024"), or the key as
// given when it is not a month.
std::string receipt_month_label(std::string_view mois);

// An amount with two decimals and " EUR" ("1250.00 EUR", "-12.50 EUR").
std::string receipt_amount(Money value);
// The same for euros, rounded to the cent.
std::string receipt_amount(double value);

// Whether the month's paper is a quittance: nothing is left to pay. A month
// with a remainder gets a payment receipt ("REÇU DE PAIEMENT") instead, which
// does not discharge the rest.
bool month_paid_in_full(Money reste_a_charge);

// The landlord's signature, cropped to its ink, flattened on white and
// encoded as JPEG in memory.
struct SignatureJpeg {
  std::string jpeg;
  int width = 0;
  int height = 0;
};

inline constexpr std::uintmax_t kMaxSignatureBytes = std::uintmax_t{10} * 1024 * 1024;  // files must be smaller
inline constexpr long long kMaxSignaturePixels = 40'000'000;

// Nothing when the path is blank, the file is not a regular file under 10 MiB,
// the image cannot be decoded, exceeds 40 megapixels or has no ink.
std::optional<SignatureJpeg> load_signature_jpeg(std::string_view signature_path);

// The whole PDF document in memory, with the signature already prepared by
// load_signature_jpeg (none: the page has no image), dated `made_on` in its
// footer.
Result<std::string> render_quittance_document(const ReceiptContent& content,
                                              const std::optional<SignatureJpeg>& signature,
                                              std::chrono::year_month_day made_on);
// The same, dated today.
Result<std::string> render_quittance_document(const ReceiptContent& content,
                                              const std::optional<SignatureJpeg>& signature);
// The same, loading the signature from the landlord's signature_path.
Result<std::string> render_quittance_document(const ReceiptContent& content);

// Renders and writes the receipt to `output`, replacing an earlier file only
// once the new one is complete.
Status render_quittance_pdf(const std::filesystem::path& output, const ReceiptContent& content,
                            const std::optional<SignatureJpeg>& signature);
Status render_quittance_pdf(const std::filesystem::path& output, const ReceiptContent& content);

}  // namespace fw
