#pragma once
// French texts of the report files that the annual report, the cash-flow projection and the
// investment simulation write (services/report_files, services/report_workbook).

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kReportDirNotAbsolute = "Le dossier d'export doit être un chemin absolu.";

// The line under a report's title, with the local date and time.
inline std::string report_generated_text(std::string_view when) { return "Genere le " + std::string(when); }

// Why a workbook could not be written, in the user's words: the system's
// failures a landlord can do something about, then the writer's own.
inline constexpr std::string_view kDiskFullReason = "plus de place sur le disque";
inline constexpr std::string_view kDiskQuotaReason = "quota du disque atteint";
inline constexpr std::string_view kFileTooLargeReason = "fichier trop volumineux";
inline constexpr std::string_view kFolderAccessReason = "accès refusé au dossier";
inline constexpr std::string_view kReadOnlyDiskReason = "disque en lecture seule";
inline constexpr std::string_view kDiskIoReason = "erreur de lecture ou d'écriture du disque";
inline constexpr std::string_view kFolderNotFoundReason = "dossier introuvable";
inline constexpr std::string_view kOutOfMemoryReason = "mémoire insuffisante";
inline constexpr std::string_view kFileNotCreatedReason = "le fichier ne peut pas être créé";
inline constexpr std::string_view kWorkFileNotCreatedReason = "un fichier de travail ne peut pas être créé";
inline constexpr std::string_view kWorkFileNotReadReason = "un fichier de travail ne peut pas être relu";
inline constexpr std::string_view kCompressionReason = "la compression du classeur a échoué";
inline constexpr std::string_view kSheetNameReason = "nom de feuille invalide";
inline constexpr std::string_view kCellTextTooLongReason = "texte trop long pour une cellule";
inline constexpr std::string_view kCellOutOfSheetReason = "cellule hors des limites de la feuille";
inline constexpr std::string_view kWorkbookWriterReason = "erreur du générateur de classeur";

inline std::string workbook_not_written_text(std::string_view reason) {
  return fmt::format("Écriture du classeur impossible : {}.", reason);
}

}  // namespace fw
