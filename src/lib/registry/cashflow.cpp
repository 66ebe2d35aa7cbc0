/*
 * Registers the cash flow projection and its PDF and Excel exports; all three take months, and the
 * exports add targetDir after it.
 */
#include "commands/cashflow.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_cashflow_commands(CommandTable& table) {
  table.add("build_cashflow_projection", &build_cashflow_projection, {"months"});
  table.add("export_cashflow_projection_pdf", &export_cashflow_projection_pdf, {"months", "targetDir"});
  table.add("export_cashflow_projection_excel", &export_cashflow_projection_excel, {"months", "targetDir"});
}

}  // namespace fw
