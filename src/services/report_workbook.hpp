#pragma once
// XLSX report files written with libxlsxwriter under a temporary name and
// published as report_files does: never replacing a file, none left on failure.

#include <xlsxwriter.h>

#include <filesystem>
#include <functional>
#include <string>

#include "util/result.hpp"

namespace fw {

// "Écriture du classeur impossible : {raison}." for a failure of the writer,
// the reason taken from `system_error` (an errno value) when the failure was
// one of the files and the system says why, else from the writer's code.
std::string xlsx_failure_text(lxw_error error, int system_error);

// That text for a failed call.
Status check_xlsx(lxw_error error);

// The cell formats of the report sheets.
struct ReportFormats {
  lxw_format* bold;          // titles and total labels
  lxw_format* header;        // column headers: bold, centred
  lxw_format* amount;        // "#,##0.00"
  lxw_format* total_amount;  // a bold amount
};

// Adds the formats to the workbook; one that no cell uses leaves no trace in the file.
ReportFormats add_report_formats(lxw_workbook* workbook);

// Prints the sheet landscape, fitted to one page wide (as many pages long as
// it takes), with the table's header row repeated at the top of every page.
Status set_report_printing(lxw_worksheet* sheet, lxw_row_t header_row);

// Creates the workbook, lets `fill` add its sheets, saves it and publishes it
// as the new file `name` of `folder`; answers its path.
Result<std::filesystem::path> write_report_workbook(const std::filesystem::path& folder, std::string name,
                                                    const std::function<Status(lxw_workbook*)>& fill);

}  // namespace fw
