#pragma once
// French texts of the bank statements (commands/bank).

#include <string_view>

namespace fw {

inline constexpr std::string_view kBankResetRefusedText =
    "Effacement refusé : des paiements de loyer ont été enregistrés depuis ces transactions.";

inline constexpr std::string_view kStatementTooLargeText = "Fichier trop volumineux (10 Mo maximum).";

}  // namespace fw
