// Work and contractor documents: the copy into the record's folder and its
// names, refusals that leave nothing behind, the listing orders and expiry
// flags, and deletes that remove only the row's own file.

#include "services/work_documents.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "services/document_expiry.hpp"
#include "services/document_store.hpp"
#include "services/texts/document_storage.hpp"
#include "shell/bridge.hpp"
#include "support/test_support.hpp"
#include "util/dates.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// The local date `offset` days from today, as "YYYY-MM-DD".
std::string iso_day_from_today(int offset) {
  const auto day =
      std::chrono::year_month_day(std::chrono::sys_days(local_calendar_today()) + std::chrono::days(offset));
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                     static_cast<unsigned>(day.day()));
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Sets or clears the immutable attribute, which makes removing the file fail
// even for root; false where the file system or the user cannot.
bool set_immutable(const fs::path& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

class WorkDocumentsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    owner = scalar<std::int64_t>("SELECT id FROM owner ORDER BY id LIMIT 1");
    const auto building = add_building("Les Tilleuls", owner);
    work = insert("INSERT INTO travaux (immeuble_id, titre) VALUES (?1, 'Toiture')", building);
    other_work = insert("INSERT INTO travaux (immeuble_id, titre) VALUES (?1, 'Chaudière')", building);
    contractor = insert("INSERT INTO artisan (nom, owner_id) VALUES ('Toitures Martin', ?1)", owner);
    source = dir / "incoming/devis client.pdf";
    write_text(source, "%PDF devis");
  }

  Json add_args(std::int64_t work_id, const fs::path& from, const Json& name = nullptr) {
    return {{"workId", work_id},        {"documentType", "devis"},   {"sourceFilePath", from.string()},
            {"originalFilename", name}, {"expirationDate", nullptr}, {"comment", nullptr}};
  }
  std::int64_t add_work(const Json& name = nullptr) {
    return ok("add_work_document", add_args(work, source, name)).get<std::int64_t>();
  }
  std::string path_of(std::int64_t id) {
    return scalar<std::string>("SELECT file_path FROM work_documents WHERE id = " + std::to_string(id));
  }
  // A row recorded with plain SQL, as older versions or the demo data leave them.
  std::int64_t work_row(const std::string& file_path, const std::optional<std::string>& expiration = std::nullopt,
                        const std::string& uploaded_at = "2025-01-01 10:00:00", std::int64_t work_id = 0) {
    return insert(
        "INSERT INTO work_documents (work_id, document_type, file_path, original_filename, uploaded_at, "
        "expiration_date) VALUES (?1, 'facture', ?2, 'f.pdf', ?3, ?4)",
        work_id ? work_id : work, file_path, uploaded_at, expiration);
  }
  std::int64_t contractor_row(const std::string& file_path, const std::optional<std::string>& expiration) {
    return insert(
        "INSERT INTO contractor_documents (contractor_id, document_type, file_path, expiration_date) "
        "VALUES (?1, 'assurance', ?2, ?3)",
        contractor, file_path, expiration);
  }
  fs::path work_folder(std::int64_t id) { return documents / "work_documents" / ("work_" + std::to_string(id)); }
  // Opens a path as the page does, with a launcher that writes down what the desktop would open.
  CommandResult open(const fs::path& path) {
    return shell::run_bridge_command(*state, "plugin:opener|open_path", dump_compact(Json{{"path", path.string()}}),
                                     [this](std::string_view target) {
                                       launched.emplace_back(target);
                                       return Status{};
                                     });
  }

  std::int64_t owner = 0, work = 0, other_work = 0, contractor = 0;
  fs::path source;
  std::vector<std::string> launched;
};

TEST_F(WorkDocumentsTest, FlagsCountWholeDaysToAReadableDate) {
  struct Case {
    std::optional<std::string> expiration;
    bool expired;
    bool soon;
    std::optional<std::int64_t> days;
  };
  const std::vector<Case> cases = {
      {iso_day_from_today(0), false, true, 0},
      {iso_day_from_today(30), false, true, 30},
      {iso_day_from_today(31), false, false, 31},
      {iso_day_from_today(-1), true, false, -1},
      {iso_day_from_today(-365), true, false, -365},
      {"01/05/2024", false, false, std::nullopt},
      {"", false, false, std::nullopt},
      {"2025-02-30", false, false, std::nullopt},
      {"2025-2-3", false, false, std::nullopt},
      {std::nullopt, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expiration.value_or("(null)"));
    sql("DELETE FROM work_documents");
    sql("DELETE FROM contractor_documents");
    work_row("/demo/travaux/a.pdf", c.expiration);
    contractor_row("/demo/artisans/a.pdf", c.expiration);
    for (const auto& [command, key, id] : {std::tuple{"list_work_documents", "workId", work},
                                           std::tuple{"list_contractor_documents", "contractorId", contractor}}) {
      const Json listed = ok(command, {{key, id}});
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_EQ(listed[0]["is_expired"], c.expired);
      EXPECT_EQ(listed[0]["expires_soon"], c.soon);
      if (c.days) {
        EXPECT_EQ(listed[0]["days_until_expiration"], *c.days);
      } else {
        EXPECT_TRUE(listed[0]["days_until_expiration"].is_null());
      }
    }
  }
}

TEST_F(WorkDocumentsTest, ListsComeInTheirOrderWithTheRecordsKeys) {
  const auto older = work_row("/demo/a.pdf", std::nullopt, "2024-05-01 08:00:00");
  const auto same_a = work_row("/demo/b.pdf", std::nullopt, "2025-03-01 09:30:00");
  const auto same_b = work_row("/demo/c.pdf", std::nullopt, "2025-03-01 09:30:00");
  work_row("/demo/d.pdf", std::nullopt, "2026-01-01 00:00:00", other_work);
  const Json works = ok("list_work_documents", {{"workId", work}});
  ASSERT_EQ(works.size(), 3u);
  EXPECT_EQ(works[0]["id"], same_b);
  EXPECT_EQ(works[1]["id"], same_a);
  EXPECT_EQ(works[2]["id"], older);
  std::vector<std::string> keys;
  for (const auto& item : works[0].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "work_id", "document_type", "file_path", "original_filename",
                                            "uploaded_at", "expiration_date", "comment", "is_expired", "expires_soon",
                                            "days_until_expiration"}));

  const auto none = contractor_row("/demo/1.pdf", std::nullopt);
  const auto late = contractor_row("/demo/2.pdf", "2030-01-01");
  const auto empty = contractor_row("/demo/3.pdf", "");
  const auto early = contractor_row("/demo/4.pdf", "2024-06-30");
  const auto early_too = contractor_row("/demo/5.pdf", "2024-06-30");
  const Json contractors = ok("list_contractor_documents", {{"contractorId", contractor}});
  std::vector<std::int64_t> ids;
  for (const auto& d : contractors) ids.push_back(d["id"].get<std::int64_t>());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{empty, early_too, early, late, none}));
  EXPECT_FALSE(contractors[0].contains("uploaded_at"));

  EXPECT_EQ(ok("list_work_documents", {{"workId", 999}}), Json::array());
}

TEST_F(WorkDocumentsTest, TheCopyLandsInTheRecordFolderUnderTheStampAndTheNamesLastPart) {
  struct Case {
    Json chosen;
    std::string recorded;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"Devis toiture.pdf", "Devis toiture.pdf", "Devis toiture.pdf"},
      {"dossier/sous/devis.pdf", "dossier/sous/devis.pdf", "devis.pdf"},
      {"../../x.pdf", "../../x.pdf", "x.pdf"},
      {"..\\..\\x.pdf", "..\\..\\x.pdf", "x.pdf"},
      {" devis.pdf ", " devis.pdf ", " devis.pdf "},
      {"dossier/", "dossier/", "devis client.pdf"},
      {"   ", "devis client.pdf", "devis client.pdf"},
      {nullptr, "devis client.pdf", "devis client.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.dump());
    const auto id = add_work(c.chosen);
    EXPECT_EQ(scalar<std::string>("SELECT original_filename FROM work_documents WHERE id = " + std::to_string(id)),
              c.recorded);
    const fs::path stored = path_of(id);
    EXPECT_EQ(stored.parent_path(), work_folder(work));
    const std::regex pattern("\\d{17}_" + std::regex_replace(c.file, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"));
    EXPECT_TRUE(std::regex_match(stored.filename().string(), pattern)) << stored;
    EXPECT_EQ(read_file(stored), "%PDF devis");
  }
  // Only the copies, no temporary file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(work_folder(work)), fs::directory_iterator()),
            static_cast<std::ptrdiff_t>(cases.size()));
  EXPECT_TRUE(fs::exists(source));

  EXPECT_EQ(stored_document_name(std::nullopt, ""), "document");
  EXPECT_EQ(stored_document_name(std::string("a/"), ""), "document");
  EXPECT_EQ(recorded_document_name(std::string(" "), ""), "document");
  EXPECT_EQ(contract_document_name(""), "document.bin");
  EXPECT_EQ(stored_document_name(std::string("a\\b\0c", 5), "src.pdf"), "src.pdf");
}

TEST_F(WorkDocumentsTest, CommentAndExpiryAreStoredAsReceived) {
  Json args = add_args(work, source);
  args["comment"] = "Acompte versé";
  args["expirationDate"] = "2026-05-01";
  args["documentType"] = "Facture d'acompte";
  const auto id = ok("add_work_document", args).get<std::int64_t>();
  const auto plain = add_work();
  const Json listed = ok("list_work_documents", {{"workId", work}});
  ASSERT_EQ(listed.size(), 2u);
  const Json& first = listed[0]["id"] == id ? listed[0] : listed[1];
  const Json& second = listed[0]["id"] == plain ? listed[0] : listed[1];
  EXPECT_EQ(first["comment"], "Acompte versé");
  EXPECT_EQ(first["expiration_date"], "2026-05-01");
  EXPECT_EQ(first["document_type"], "Facture d'acompte");
  EXPECT_EQ(second["comment"], "");
  EXPECT_TRUE(second["expiration_date"].is_null());

  Json contractor_args = add_args(work, source);
  contractor_args.erase("workId");
  contractor_args["contractorId"] = contractor;
  contractor_args["expirationDate"] = iso_day_from_today(10);
  const auto cid = ok("add_contractor_document", contractor_args).get<std::int64_t>();
  const Json listed_contractor = ok("list_contractor_documents", {{"contractorId", contractor}});
  ASSERT_EQ(listed_contractor.size(), 1u);
  EXPECT_EQ(listed_contractor[0]["id"], cid);
  EXPECT_EQ(listed_contractor[0]["expires_soon"], true);
  EXPECT_EQ(fs::path(listed_contractor[0]["file_path"].get<std::string>()).parent_path(),
            documents / "contractor_documents" / ("contractor_" + std::to_string(contractor)));
}

TEST_F(WorkDocumentsTest, RefusedAttachesLeaveNoFileFolderOrRow) {
  const fs::path folder = dir / "un dossier";
  fs::create_directories(folder);
  const fs::path fifo = dir / "tube";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path system_link = dir / "environnement.txt";
  fs::create_symlink("/proc/self/environ", system_link);
  const fs::path under_dev = fs::path("/dev/shm") / ("fenwara-test-" + std::to_string(::getpid()) + ".txt");
  write_text(under_dev, "x");
  const fs::path huge = dir / "huge.bin";
  {
    std::ofstream(huge, std::ios::binary).put('x');
    fs::resize_file(huge, kMaxDocumentBytes + 1);  // sparse: no real 100 MiB written
  }
  struct Case {
    std::string label;
    std::int64_t work_id;
    std::string from;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"missing", 1, (dir / "absent.pdf").string(), std::string(kSourceNotFoundText)},
      {"empty", 1, "", std::string(kSourceNotFoundText)},
      {"nul", 1, source.string() + std::string("\0x", 2), std::string(kSourceNotFoundText)},
      {"folder", 1, folder.string(), std::string(kSourceNotRegularText)},
      {"fifo", 1, fifo.string(), std::string(kSourceNotRegularText)},
      // Views of the running system, regular files to stat: never a document.
      {"process environment", 1, "/proc/self/environ", std::string(kSourceNotRegularText)},
      {"link to it", 1, system_link.string(), std::string(kSourceNotRegularText)},
      {"kernel setting", 1, "/sys/kernel/uevent_seqnum", std::string(kSourceNotRegularText)},
      {"file under /dev", 1, under_dev.string(), std::string(kSourceNotRegularText)},
      {"over the cap", 1, huge.string(), std::string(kSourceTooLargeText)},
      {"unknown work", 9999, source.string(), "FOREIGN KEY constraint failed"},
  };
  const auto before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Json args = add_args(c.work_id == 1 ? work : c.work_id, c.from);
    EXPECT_EQ(err("add_work_document", args), c.error);
    args.erase("workId");
    args["contractorId"] = c.work_id == 1 ? contractor : c.work_id;
    EXPECT_EQ(err("add_contractor_document", args), c.error);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(fs::exists(documents / "work_documents"));
    EXPECT_FALSE(fs::exists(documents / "contractor_documents"));
  }

  fs::remove(under_dev);

  // Not even a chosen documents folder is made for a refused source.
  store("documents_base_dir", (dir / "Nouveau dossier").string());
  EXPECT_EQ(err("add_work_document", add_args(work, dir / "absent.pdf")), kSourceNotFoundText);
  EXPECT_FALSE(fs::exists(dir / "Nouveau dossier"));
  store("documents_base_dir", "");

  // With the kind folder there already, only the record folder made for the refused add goes.
  add_work();
  EXPECT_EQ(err("add_work_document", add_args(9999, source)), "FOREIGN KEY constraint failed");
  EXPECT_FALSE(fs::exists(work_folder(9999)));
  EXPECT_TRUE(fs::exists(work_folder(work)));
  EXPECT_EQ(count("work_documents"), 1);
}

TEST_F(WorkDocumentsTest, LongNamesAreCutToFitAndAbandonedCopiesSwept) {
  // 300 bytes of two-byte letters: the stored name is cut between letters, its extension kept.
  std::string long_name;
  for (int i = 0; i < 150; ++i) long_name += "é";
  long_name += ".pdf";
  const auto id = add_work(long_name);
  const fs::path stored = path_of(id);
  EXPECT_LE(stored.filename().string().size(), 248u);
  EXPECT_TRUE(stored.filename().string().ends_with("é.pdf"));
  EXPECT_EQ(read_file(stored), "%PDF devis");
  EXPECT_EQ(scalar<std::string>("SELECT original_filename FROM work_documents WHERE id = " + std::to_string(id)),
            long_name);

  const fs::path abandoned = work_folder(work) / ".upload-0123456789ab.part";
  const fs::path kept = work_folder(work) / ".upload-notmine.part";
  write_text(abandoned, "cut short");
  write_text(kept, "a file of the user's");
  add_work();
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(kept));
}

TEST_F(WorkDocumentsTest, TwoStoresInOneMillisecondKeepBothFiles) {
  const fs::path other = dir / "incoming/autre.txt";
  write_text(other, "second");
  for (const auto& [name, first, second] :
       {std::tuple{"devis.pdf", "devis.pdf", "devis (2).pdf"}, std::tuple{"README", "README", "README (2)"}}) {
    std::vector<fs::path> paths;
    for (const auto& from : {source, other}) {
      auto opened = DocumentSource::open(from.string());
      ASSERT_TRUE(opened) << opened.error();
      auto stored = store_document(*opened, documents, work_record_folder(work), name, "20250301102000123");
      ASSERT_TRUE(stored) << stored.error();
      paths.push_back(stored->path);
    }
    EXPECT_EQ(paths[0].filename(), std::string("20250301102000123_") + first);
    EXPECT_EQ(paths[1].filename(), std::string("20250301102000123_") + second);
    EXPECT_EQ(read_file(paths[0]), "%PDF devis");
    EXPECT_EQ(read_file(paths[1]), "second");
  }
  EXPECT_EQ(document_timestamp().size(), 17u);
}

TEST_F(WorkDocumentsTest, DeleteRemovesOnlyTheRowsOwnUnsharedFile) {
  // Normal: row and file go, the folder stays.
  const auto id = add_work();
  const fs::path stored = path_of(id);
  EXPECT_TRUE(ok("delete_work_document", {{"id", id}}).is_null());
  EXPECT_EQ(count("work_documents"), 0);
  EXPECT_FALSE(fs::exists(stored));
  EXPECT_TRUE(fs::is_directory(work_folder(work)));

  // A file already removed by hand.
  const auto gone = add_work();
  fs::remove(path_of(gone));
  EXPECT_TRUE(ok("delete_work_document", {{"id", gone}}).is_null());
  EXPECT_EQ(count("work_documents"), 0);

  // Paths that name nothing on disk (the demo data's, a relative one): the row goes.
  for (const std::string& path :
       {std::string("/demo/travaux/work_doc_1_0.pdf"), std::string("work_documents/work_1/x.pdf"),
        (dir / "Mes documents/contrat.pdf/x").string()}) {
    SCOPED_TRACE(path);
    const auto row = work_row(path);
    EXPECT_TRUE(ok("delete_work_document", {{"id", row}}).is_null());
    EXPECT_EQ(count("work_documents WHERE id = " + std::to_string(row)), 0);
  }

  // A path held by two rows stays until the last one goes, whatever its table.
  const auto shared = add_work();
  const auto twin = work_row(path_of(shared));
  const auto contract = insert(
      "INSERT INTO contract_document (entity_type, entity_id, doc_type, title, file_path) "
      "VALUES ('bail', 1, 'contrat', 't', ?1)",
      path_of(shared));
  const fs::path shared_file = path_of(shared);
  ok("delete_work_document", {{"id", shared}});
  EXPECT_TRUE(fs::exists(shared_file));
  ok("delete_work_document", {{"id", twin}});
  EXPECT_TRUE(fs::exists(shared_file));
  sql("DELETE FROM contract_document WHERE id = ?1", contract);
  const auto last = work_row(shared_file.string());
  ok("delete_work_document", {{"id", last}});
  EXPECT_FALSE(fs::exists(shared_file));

  EXPECT_TRUE(ok("delete_work_document", {{"id", 424242}}).is_null());
  EXPECT_TRUE(ok("delete_contractor_document", {{"id", 424242}}).is_null());
}

// Rows edited by hand to name something else than their own stored file: the
// delete answers the path and the row and every file stay; the opener opens
// only a file that another row records as its own.
TEST_F(WorkDocumentsTest, RowsNamingAnotherFileAreNeitherOpenedNorDeleted) {
  const fs::path outside = dir / "Mes documents/contrat.pdf";
  write_text(outside, "keep");
  const auto other_id = ok("add_work_document", add_args(other_work, source)).get<std::int64_t>();
  const fs::path other_file = path_of(other_id);
  fs::create_directories(work_folder(work));
  const fs::path link = work_folder(work) / "20250101000000000_lien.pdf";
  fs::create_symlink(outside, link);
  // Folders named like the row's own, elsewhere: only the whole path counts.
  const fs::path lookalike = dir / "ailleurs/work_documents" / ("work_" + std::to_string(work)) / "x.txt";
  write_text(lookalike, "keep");
  // A record folder that is a link to a folder elsewhere.
  const auto linked_work = insert("INSERT INTO travaux (titre) VALUES ('Façade')");
  fs::create_directory_symlink(lookalike.parent_path(), work_folder(linked_work));
  // A file in a documents folder the program never used.
  const fs::path never_used = dir / "Autre dossier/work_documents" / ("work_" + std::to_string(work)) / "y.txt";
  write_text(never_used, "keep");
  const fs::path contractor_file =
      documents / "contractor_documents" / ("contractor_" + std::to_string(contractor)) / "20250101000000000_kbis.pdf";
  write_text(contractor_file, "keep");
  const fs::path contractor_link = contractor_file.parent_path() / "20250101000000001_lien.pdf";
  fs::create_symlink(outside, contractor_link);

  struct Case {
    std::string label;
    fs::path path;
    std::int64_t work_id;       // 0: a contractor document's row
    bool another_rows = false;  // the file of another row, which the opener finds by that row
  };
  const std::vector<Case> cases = {
      {"outside every documents folder", outside, work},
      {"another work's file", other_file, work, true},
      {"a link in the row's folder to a file outside", link, work},
      {"a folder named alike elsewhere", lookalike, work},
      {"parent steps out of the folder",
       work_folder(work) / ".." / ".." / ".." / ".." / "ailleurs/work_documents" / ("work_" + std::to_string(work)) /
           "x.txt",
       work},
      {"a record folder linked elsewhere", work_folder(linked_work) / "x.txt", linked_work},
      {"a folder, not a file", work_folder(work), work},
      {"a documents folder never used", never_used, work},
      {"a work's file in a contractor's row", other_file, 0, true},
      {"a contractor row outside", outside, 0},
      {"a link in the contractor's folder to a file outside", contractor_link, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = c.path.string();
    const bool of_contractor = c.work_id == 0;
    const auto row = of_contractor ? contractor_row(path, std::nullopt)
                                   : work_row(path, std::nullopt, "2025-01-01 10:00:00", c.work_id);
    const auto before = snapshot();
    launched.clear();
    const auto opened = open(c.path);
    if (c.another_rows) {
      EXPECT_TRUE(opened.has_value());
      EXPECT_EQ(launched, std::vector<std::string>{fs::canonical(c.path).string()});
    } else {
      EXPECT_EQ(opened, CommandResult(fail("Not allowed to open path " + path)));
      EXPECT_TRUE(launched.empty());
    }
    EXPECT_EQ(err(of_contractor ? "delete_contractor_document" : "delete_work_document", {{"id", row}}),
              stored_file_refused_text(path));
    EXPECT_EQ(snapshot(), before);
    sql(of_contractor ? "DELETE FROM contractor_documents WHERE id = ?1" : "DELETE FROM work_documents WHERE id = ?1",
        row);
  }
  EXPECT_EQ(read_file(outside), "keep");
  EXPECT_EQ(read_file(other_file), "%PDF devis");
  EXPECT_EQ(read_file(lookalike), "keep");
  EXPECT_EQ(read_file(never_used), "keep");
  EXPECT_EQ(read_file(contractor_file), "keep");
  EXPECT_TRUE(fs::is_symlink(link));
}

// The documents folder moved (reached first through a link, then a folder of
// its own): what was stored before opens and deletes where it was stored.
TEST_F(WorkDocumentsTest, DocumentsStoredBeforeTheFolderMovedOpenAndDeleteWhereTheyAre) {
  const fs::path real_folder = dir / "Disque/Fenwara";
  fs::create_directories(real_folder);
  fs::create_directory_symlink(real_folder, dir / "Raccourci");
  ok("save_document_storage_path", {{"path", (dir / "Raccourci").string()}});
  const auto work_doc = add_work();
  Json args = add_args(work, source);
  args.erase("workId");
  args["contractorId"] = contractor;
  const auto contractor_doc = ok("add_contractor_document", args).get<std::int64_t>();
  const fs::path work_file = path_of(work_doc);
  const fs::path contractor_file =
      scalar<std::string>("SELECT file_path FROM contractor_documents WHERE id = " + std::to_string(contractor_doc));
  ASSERT_TRUE(work_file.string().starts_with((dir / "Raccourci").string()));

  ok("save_document_storage_path", {{"path", (dir / "Nouveau dossier").string()}});
  EXPECT_EQ(ok("get_effective_document_storage_path"), (dir / "Nouveau dossier").string());
  for (const auto& file : {work_file, contractor_file}) {
    SCOPED_TRACE(file);
    launched.clear();
    EXPECT_EQ(open(file), CommandResult("null"));
    EXPECT_EQ(launched, std::vector<std::string>{fs::canonical(file).string()});
  }
  EXPECT_TRUE(ok("delete_work_document", {{"id", work_doc}}).is_null());
  EXPECT_TRUE(ok("delete_contractor_document", {{"id", contractor_doc}}).is_null());
  EXPECT_EQ(count("work_documents"), 0);
  EXPECT_EQ(count("contractor_documents"), 0);
  EXPECT_FALSE(fs::exists(work_file));
  EXPECT_FALSE(fs::exists(contractor_file));
}

TEST_F(WorkDocumentsTest, AFailedRemovalAnswersItsTextAndKeepsTheRow) {
  Json args = add_args(work, source);
  args.erase("workId");
  args["contractorId"] = contractor;
  const auto id = ok("add_contractor_document", args).get<std::int64_t>();
  const fs::path stored = scalar<std::string>("SELECT file_path FROM contractor_documents");
  if (!set_immutable(stored, true)) GTEST_SKIP() << "cannot make a file impossible to remove here";
  const std::string error = err("delete_contractor_document", {{"id", id}});
  set_immutable(stored, false);
  EXPECT_EQ(error, "Operation not permitted");
  EXPECT_EQ(count("contractor_documents"), 1);
  EXPECT_TRUE(fs::exists(stored));
  ok("delete_contractor_document", {{"id", id}});
  EXPECT_EQ(count("contractor_documents"), 0);
  EXPECT_FALSE(fs::exists(stored));
}

TEST_F(WorkDocumentsTest, RecordedPathsOpenOnlyFromTheirRowsOwnFolder) {
  const auto id = add_work();
  const fs::path stored = path_of(id);
  // Folders named like the row's own, outside the documents folder.
  const fs::path lookalike = dir / "Ancien/work_documents" / ("work_" + std::to_string(work)) / "1_vieux.pdf";
  write_text(lookalike, "old");
  work_row(lookalike.string());
  // Another work's folder, and a file of the row's folder that no row records.
  const auto foreign = ok("add_work_document", add_args(other_work, source)).get<std::int64_t>();
  sql("UPDATE work_documents SET work_id = ?1 WHERE id = ?2", work, foreign);
  const fs::path unrecorded = work_folder(work) / "2_autre.pdf";
  write_text(unrecorded, "x");

  const std::vector<fs::path> in_use = {documents};
  auto found = recorded_document_file(db(), in_use, stored.string());
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(**found, fs::canonical(stored));
  for (const auto& path : {lookalike, fs::path(path_of(foreign)), unrecorded, dir / "incoming/devis client.pdf"}) {
    SCOPED_TRACE(path);
    found = recorded_document_file(db(), in_use, path.string());
    ASSERT_TRUE(found);
    EXPECT_FALSE(*found);
  }
  // Under a documents folder the program never used the same row opens nothing.
  const std::vector<fs::path> elsewhere = {dir / "Nouveau dossier"};
  found = recorded_document_file(db(), elsewhere, stored.string());
  ASSERT_TRUE(found);
  EXPECT_FALSE(*found);
}

}  // namespace
}  // namespace fw::test
