#include "services/report_workbook.hpp"

#include "services/report_files.hpp"

namespace fw {

Status check_xlsx(lxw_error error) {
  if (error != LXW_NO_ERROR) return fail(lxw_strerror(error));
  return {};
}

ReportFormats add_report_formats(lxw_workbook* workbook) {
  ReportFormats formats{};
  formats.bold = workbook_add_format(workbook);
  format_set_bold(formats.bold);
  formats.header = workbook_add_format(workbook);
  format_set_bold(formats.header);
  format_set_align(formats.header, LXW_ALIGN_CENTER);
  formats.amount = workbook_add_format(workbook);
  format_set_num_format(formats.amount, "#,##0.00");
  formats.total_amount = workbook_add_format(workbook);
  format_set_bold(formats.total_amount);
  format_set_num_format(formats.total_amount, "#,##0.00");
  return formats;
}

Status set_report_printing(lxw_worksheet* sheet, lxw_row_t header_row) {
  worksheet_set_landscape(sheet);
  worksheet_fit_to_pages(sheet, 1, 0);
  return check_xlsx(worksheet_repeat_rows(sheet, header_row, header_row));
}

Result<std::filesystem::path> write_report_workbook(const std::filesystem::path& folder, std::string name,
                                                    const std::function<Status(lxw_workbook*)>& fill) {
  FW_TRY_ASSIGN(file, ReportFile::create(folder, std::move(name)));
  // The writer's working files stay in the report folder.
  std::string work_dir = folder.string();
  lxw_workbook_options options{};
  options.tmpdir = work_dir.data();
  lxw_workbook* workbook = workbook_new_opt(file.temp_path().c_str(), &options);
  if (workbook == nullptr) return fail(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
  // Closing saves; after a failed step the saved file is dropped with `file`.
  const auto filled = fill(workbook);
  const lxw_error saved = workbook_close(workbook);
  FW_TRY(filled);
  FW_TRY(check_xlsx(saved));
  return file.publish();
}

}  // namespace fw
