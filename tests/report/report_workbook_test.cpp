// The report workbook writer's failures, said in French: a full disk as the
// system reports it, the writer's own failures by their code.

#include "services/report_workbook.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// The system's reason is used only for failures on files, and only when errno holds a value that
// has its own text. Otherwise the library's code decides: ENOSPC on a zip operation is a full
// disk, while 0 or EINTR on a zip step falls back to the compression message.
TEST(ReportWorkbookTest, FailuresReadInFrench) {
  struct Case {
    lxw_error error;
    int system_error;
    std::string want;
  };
  const std::vector<Case> cases = {
      {LXW_ERROR_ZIP_FILE_OPERATION, ENOSPC, "Écriture du classeur impossible : plus de place sur le disque."},
      {LXW_ERROR_CREATING_TMPFILE, EDQUOT, "Écriture du classeur impossible : quota du disque atteint."},
      {LXW_ERROR_CREATING_XLSX_FILE, EACCES, "Écriture du classeur impossible : accès refusé au dossier."},
      {LXW_ERROR_ZIP_CLOSE, EROFS, "Écriture du classeur impossible : disque en lecture seule."},
      {LXW_ERROR_ZIP_FILE_OPERATION, 0, "Écriture du classeur impossible : la compression du classeur a échoué."},
      {LXW_ERROR_ZIP_FILE_ADD, EINTR, "Écriture du classeur impossible : la compression du classeur a échoué."},
      // Not a file failure: whatever errno holds is not the reason.
      {LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED, ENOSPC,
       "Écriture du classeur impossible : texte trop long pour une cellule."},
      {LXW_ERROR_MEMORY_MALLOC_FAILED, 0, "Écriture du classeur impossible : mémoire insuffisante."},
      {LXW_ERROR_IMAGE_DIMENSIONS, 0, "Écriture du classeur impossible : erreur du générateur de classeur."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(xlsx_failure_text(c.error, c.system_error), c.want);
  }
  EXPECT_EQ(check_xlsx(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE),
            Status(fail("Écriture du classeur impossible : cellule hors des limites de la feuille.")));
  EXPECT_TRUE(check_xlsx(LXW_NO_ERROR));
}

// A folder on a small file system of this process's own, filled to the last byte.
TEST(ReportWorkbookTest, AFullDiskIsSaidAndLeavesNoFile) {
  // The namespace comes first, then every mount is made private, so that the small disk mounted
  // below is not seen by the rest of the system. Both need rights that a test run may lack, hence
  // the skip.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "no mount namespace of the test's own here";
  }
  TempDir dir;
  const fs::path disk = dir / "petit disque";
  fs::create_directory(disk);
  ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k"), 0) << errno;
  {
    std::ofstream filler(disk / "remplissage.bin", std::ios::binary);
    const std::string block(4096, 'x');
    // Writes blocks until one fails, which leaves no room for the workbook. The inner scope closes
    // the file before the workbook is started.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  auto written = write_report_workbook(disk, "releve.xlsx", [](lxw_workbook* workbook) -> Status {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Releve");
    for (lxw_row_t row = 0; row < 2000; ++row) {
      // A refused cell ends the callback with its error, so a failure here is not mistaken for the
      // full disk expected below.
      FW_TRY(check_xlsx(worksheet_write_string(sheet, row, 0, "Loyer encaissé", nullptr)));
      FW_TRY(check_xlsx(worksheet_write_number(sheet, row, 1, 650.5 + row, nullptr)));
    }
    return {};
  });
  // The folder is listed before the unmount, which takes its contents away, and the assertions
  // come after it, so a failing one does not leave the disk mounted.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(disk)) left.push_back(entry.path().filename().string());
  ::umount2(disk.c_str(), MNT_DETACH);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Écriture du classeur impossible : plus de place sur le disque.");
  // Only the filler remains: neither the workbook nor a partial or temporary file.
  EXPECT_EQ(left, std::vector<std::string>{"remplissage.bin"});
}

}  // namespace
}  // namespace fw::test
