/*
 * Registers the three exports of the annual report, CSV, PDF and Excel, which share the keys year
 * and targetDir.
 */
#include "commands/annual_report.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_annual_report_commands(CommandTable& table) {
  table.add("export_annual_report_csv", &export_annual_report_csv, {"year", "targetDir"});
  table.add("export_annual_report_pdf", &export_annual_report_pdf, {"year", "targetDir"});
  table.add("export_annual_report_excel", &export_annual_report_excel, {"year", "targetDir"});
}

}  // namespace fw
