/*
 * Writes a report as an Excel workbook through libxlsxwriter and turns the library's failures into
 * texts for the user. write_report_workbook creates a ReportFile, lets the caller's `fill` build
 * the sheets, closes the workbook to save it, and publishes the file only if both steps succeeded.
 * The formats and print settings are helpers for use inside `fill`, while the workbook is still
 * open. For failures on files the system's errno gives the more precise reason, and the library's
 * code is the fallback.
 */
#include "services/report_workbook.hpp"

#include <cerrno>
#include <optional>
#include <string_view>

#include "services/report_files.hpp"
#include "services/texts/report_files.hpp"

namespace fw {

namespace {

// The system's reason for a failed file operation, in the user's words, for
// the failures a landlord can do something about.
std::optional<std::string_view> file_failure_reason(int system_error) {
  switch (system_error) {
    case ENOSPC:
      return kDiskFullReason;
    case EDQUOT:
      return kDiskQuotaReason;
    case EFBIG:
      return kFileTooLargeReason;
    case EACCES:
    case EPERM:
      return kFolderAccessReason;
    case EROFS:
      return kReadOnlyDiskReason;
    case EIO:
      return kDiskIoReason;
    case ENOENT:
      return kFolderNotFoundReason;
    default:
      // No reason here, including for an errno of 0, makes the caller fall back on the library's
      // code.
      return std::nullopt;
  }
}

// The writer's failures, whose own texts are English.
std::string_view xlsx_failure_reason(lxw_error error) {
  switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return kOutOfMemoryReason;
    case LXW_ERROR_CREATING_XLSX_FILE:
      return kFileNotCreatedReason;
    case LXW_ERROR_CREATING_TMPFILE:
      return kWorkFileNotCreatedReason;
    case LXW_ERROR_READING_TMPFILE:
      return kWorkFileNotReadReason;
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
      return kCompressionReason;
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED:
    case LXW_ERROR_INVALID_SHEETNAME_CHARACTER:
    case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE:
    case LXW_ERROR_SHEETNAME_ALREADY_USED:
      return kSheetNameReason;
    case LXW_ERROR_32_STRING_LENGTH_EXCEEDED:
    case LXW_ERROR_128_STRING_LENGTH_EXCEEDED:
    case LXW_ERROR_255_STRING_LENGTH_EXCEEDED:
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
      return kCellTextTooLongReason;
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
      return kCellOutOfSheetReason;
    default:
      // Codes without a text of their own, including those of later library releases, get the
      // general reason.
      return kWorkbookWriterReason;
  }
}

// Tells the errors for which errno is worth reading. The range test relies on the library
// numbering its ZIP errors consecutively, from ZIP_FILE_OPERATION to ZIP_CLOSE.
bool is_file_failure(lxw_error error) {
  return error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE ||
         error == LXW_ERROR_READING_TMPFILE || (error >= LXW_ERROR_ZIP_FILE_OPERATION && error <= LXW_ERROR_ZIP_CLOSE);
}

}  // namespace

// For example, LXW_ERROR_CREATING_XLSX_FILE with ENOSPC gives kDiskFullReason, and with 0 gives
// kFileNotCreatedReason. For a sheet name error errno is ignored, as it may be left from something
// unrelated.
std::string xlsx_failure_text(lxw_error error, int system_error) {
  const auto file_reason = is_file_failure(error) ? file_failure_reason(system_error) : std::nullopt;
  return workbook_not_written_text(file_reason.value_or(xlsx_failure_reason(error)));
}

// For calls that build the sheet in memory; passing 0 selects the reason from the library's code
// alone.
Status check_xlsx(lxw_error error) {
  if (error != LXW_NO_ERROR) return fail(xlsx_failure_text(error, 0));
  return {};
}

// The workbook owns the formats and frees them when it closes, so the pointers must not be used
// after that or in another workbook.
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
  // One page wide and, with 0, as many pages tall as the rows need.
  worksheet_fit_to_pages(sheet, 1, 0);
  // Prints the header row again at the top of each page; `header_row` counts from 0, as the
  // library's rows do.
  return check_xlsx(worksheet_repeat_rows(sheet, header_row, header_row));
}

Result<std::filesystem::path> write_report_workbook(const std::filesystem::path& folder, std::string name,
                                                    const std::function<Status(lxw_workbook*)>& fill) {
  FW_TRY_ASSIGN(file, ReportFile::create(folder, std::move(name)));
  // The writer's working files stay in the report folder.
  std::string work_dir = folder.string();
  lxw_workbook_options options{};
  options.tmpdir = work_dir.data();
  // The library opens the temporary file by its path, not through the descriptor `file` holds.
  lxw_workbook* workbook = workbook_new_opt(file.temp_path().c_str(), &options);
  if (workbook == nullptr) return fail(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
  // Closing saves; after a failed step the saved file is dropped with `file`.
  const auto filled = fill(workbook);
  // Saving writes the files: the system's reason of a failure is kept for the text.
  errno = 0;
  const lxw_error saved = workbook_close(workbook);
  // Read straight after closing, before another call can change it.
  const int system_error = errno;
  // The error from `fill` comes first, since a failed save may only be its consequence.
  FW_TRY(filled);
  if (saved != LXW_NO_ERROR) return fail(xlsx_failure_text(saved, system_error));
  return file.publish();
}

}  // namespace fw
