// The command layer as the interface meets it: names, argument decoding and
// the JSON form of results.

#include "lib/dispatcher.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "commands/owners.hpp"
#include "support/test_support.hpp"
#include "util/json.hpp"

namespace fw::test {
namespace {

// Drives the command layer through the fixture's call, ok and err helpers, and through
// invoke_command itself where the raw argument text matters. Tests that expect a refusal without
// side effects take snapshot() first and compare it at the end, so a correct message with a stray
// write behind it still fails. Others call the JSON conversions directly to pin number ranges and
// the written form. Error texts are compared whole, which makes their wording part of what callers
// can rely on.
class DispatcherTest : public AppFixture {};

TEST_F(DispatcherTest, UnknownNamesAreAnsweredAndRunNothing) {
  // Lookup is exact: a capital letter or a trailing blank makes another name. The empty name gives
  // "Command  not found", with two spaces, because nothing stands between them.
  for (const char* name : {"nope", "List_owners", "list_owners ", "", "open_url", "plugin:opener|open_url"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(err(name), std::string("Command ") + name + " not found");
  }
}

TEST_F(DispatcherTest, DecodingFailuresNameKeyCommandAndReason) {
  struct Case {
    const char* command;
    Json args;
    std::string want;
  };
  // A missing key repeats the command and the key in its reason, while a wrong type tells what was
  // found and what was expected. 1.0 is refused although it is whole, since an i64 is taken only
  // from a JSON integer, and "ownerid" counts as missing because keys are case-sensitive. The
  // save_owner objects have no id and the complaint is about another field, so a form may leave
  // the id out.
  const std::vector<Case> cases = {
      {"set_active_owner_id", Json::object(),
       "invalid args `ownerId` for command `set_active_owner_id`: command set_active_owner_id missing required key "
       "ownerId"},
      {"set_active_owner_id",
       {{"ownerId", "1"}},
       "invalid args `ownerId` for command `set_active_owner_id`: invalid type: string \"1\", expected i64"},
      {"set_active_owner_id",
       {{"ownerId", nullptr}},
       "invalid args `ownerId` for command `set_active_owner_id`: invalid type: null, expected i64"},
      {"set_active_owner_id",
       {{"ownerId", 1.0}},
       "invalid args `ownerId` for command `set_active_owner_id`: invalid type: floating point `1.0`, expected i64"},
      {"set_active_owner_id",
       {{"ownerId", 2.5}},
       "invalid args `ownerId` for command `set_active_owner_id`: invalid type: floating point `2.5`, expected i64"},
      {"set_active_owner_id",
       {{"ownerid", 1}},
       "invalid args `ownerId` for command `set_active_owner_id`: command set_active_owner_id missing required key "
       "ownerId"},
      {"save_owner",
       {{"form", {{"name", "A"}, {"legal_type", "sci"}, {"email", ""}, {"phone", ""}}}},
       "invalid args `form` for command `save_owner`: missing field `active`"},
      {"save_owner",
       {{"form", {{"name", 3}, {"legal_type", "sci"}, {"email", ""}, {"phone", ""}, {"active", true}}}},
       "invalid args `form` for command `save_owner`: invalid type: integer `3`, expected a string"},
      {"save_owner",
       {{"form", {{"name", "A"}, {"legal_type", "sci"}, {"email", ""}, {"phone", ""}, {"active", 1}}}},
       "invalid args `form` for command `save_owner`: invalid type: integer `1`, expected a boolean"},
      {"save_owner",
       {{"form", Json::array({nullptr, "A", "sci"})}},
       "invalid args `form` for command `save_owner`: invalid length 3, expected struct OwnerForm with 6 elements"},
      {"save_owner",
       {{"form", "x"}},
       "invalid args `form` for command `save_owner`: invalid type: string \"x\", expected struct OwnerForm"},
      {"soft_delete_entity",
       {{"reason", "r"}},
       "invalid args `entityType` for command `soft_delete_entity`: command soft_delete_entity missing required key "
       "entityType"},
  };
  const std::string before = snapshot();
  for (const auto& c : cases) {
    // Several cases share a command, so the arguments are what tells them apart in a failure.
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(err(c.command, c.args), c.want);
  }
  // Compared once after all the cases: a failure here means that one of them wrote, but not which.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DispatcherTest, DuplicateFieldInsideARecordIsRefused) {
  const std::string before = snapshot();
  // Passed as raw text because a Json value holds one value per key: built as Json, the form would
  // lose one of its two names before the command saw it.
  auto result =
      invoke_command(state.get(), "save_owner",
                     R"({"form":{"name":"A","name":"B","legal_type":"sci","email":"","phone":"","active":true}})");
  // Stops here on success, because the next line reads error(), which needs a result that holds
  // one.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "invalid args `form` for command `save_owner`: duplicate field `name`");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DispatcherTest, RecordReadFromArrayOrObjectAlike) {
  // An array gives the fields by position: id, name, legal_type, email, phone, active. The null id
  // asks for a new owner.
  const auto from_array =
      ok("save_owner", {{"form", Json::array({nullptr, "SCI Les Tilleuls", "sci", "a@b.fr", "01", true})}});
  // The same record by key, with no id and with a key the form does not know, which is ignored
  // rather than refused.
  const auto from_object = ok("save_owner", {{"form",
                                              {{"name", "SCI Les Tilleuls"},
                                               {"legal_type", "sci"},
                                               {"email", "a@b.fr"},
                                               {"phone", "01"},
                                               {"active", true},
                                               {"unknown", 12}}}});
  ASSERT_TRUE(from_array.is_number_integer());
  ASSERT_TRUE(from_object.is_number_integer());
  // Two rows, not one: neither form carried an id, so each call created its own owner, with the
  // same values.
  EXPECT_EQ(count("owner WHERE name='SCI Les Tilleuls' AND legal_type='sci' AND email='a@b.fr'"), 2);
}

TEST_F(DispatcherTest, OptionalArgumentsAbsentOrNullAreNone) {
  // Each pair starts with a string, so the second value is a JSON object with three null members,
  // not an array of arrays.
  for (const Json& args : {Json::object(), Json{{"limit", nullptr}, {"offset", nullptr}, {"entityType", nullptr}}}) {
    const auto page = ok("get_audit_log", args);
    EXPECT_TRUE(page.contains("entries"));
    EXPECT_TRUE(page.contains("total"));
  }
}

TEST_F(DispatcherTest, ResultsAreCompactJsonInFieldOrder) {
  auto text = call("list_owners");
  ASSERT_TRUE(text);
  // Compares the text itself, since comparing parsed values would not notice added blanks.
  EXPECT_EQ(*text,
            R"([{"id":1,"name":"Bailleur principal","legal_type":"particulier","email":"","phone":"","active":true}])");
  // A command with nothing to return still answers valid JSON, the text null.
  auto nothing = call("set_active_owner_id", {{"ownerId", 1}});
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, "null");
  // Arguments the command does not take are ignored, and a string result keeps its JSON quotes.
  EXPECT_EQ(*call("get_app_version", {{"state", 1}, {"x", "y"}}), "\"1.0.0\"");
}

TEST_F(DispatcherTest, NonFiniteNumbersAreWrittenAsNull) {
  // JSON has no notation for infinity or NaN; each becomes null in its own place, so the array
  // keeps its length and 1.5 its position.
  Json value = to_json_value(std::vector<double>{1.5, std::numeric_limits<double>::infinity(), std::nan("")});
  EXPECT_EQ(dump_compact(value), "[1.5,null,null]");
}

TEST_F(DispatcherTest, IntegerRangesFollowTheKind) {
  // 2147483647 is 2^31 - 1, the last value an i32 holds; the next integer is refused below instead
  // of wrapping to a negative one.
  EXPECT_EQ(*from_json_value<std::int32_t>(Json::parse("2147483647")), 2147483647);
  EXPECT_EQ(from_json_value<std::int32_t>(Json::parse("2147483648")).error(),
            "invalid value: integer `2147483648`, expected i32");
  EXPECT_EQ(from_json_value<std::int64_t>(Json::parse("-9223372036854775808")).value(),
            std::numeric_limits<std::int64_t>::min());
  // This is 2^63, one past the largest i64. The message must show the number as it was sent, not a
  // wrapped negative value.
  EXPECT_EQ(from_json_value<std::int64_t>(Json::parse("9223372036854775808")).error(),
            "invalid value: integer `9223372036854775808`, expected i64");
  // An exponent makes the parsed number floating point, so 1e3 is refused like 1.0 even though it
  // equals 1000.
  EXPECT_FALSE(from_json_value<std::int64_t>(Json::parse("1e3")));
  // The other direction is allowed: an integer is accepted where a double is wanted.
  EXPECT_EQ(*from_json_value<double>(Json::parse("7")), 7.0);
}

TEST_F(DispatcherTest, MalformedArgumentTextIsRefusedInFrenchAndRunsNothing) {
  const std::string before = snapshot();
  for (const std::string& payload : {
           std::string(R"({"form": )"),                      // cut short
           std::string(R"({form: {"name": "A"}})"),          // a key without quotes
           std::string(R"({"ownerId": 1,})"),                // a trailing comma
           std::string(R"({"ownerId": 1} {"ownerId": 2})"),  // two values
           std::string(R"({'ownerId': 1})"),                 // single quotes
           std::string(R"({"ownerId": NaN})"),               // not a number of JSON
           std::string("{\"form\": {\"name\": \"a\tb\"}}"),  // a raw tab in a string
           std::string("   "),                               // blanks only
           std::string("nul"),
       }) {
    SCOPED_TRACE(payload);
    // list_owners takes no arguments and is here on purpose: the text must be well-formed even for
    // a command that does not use it.
    for (const char* command : {"save_owner", "set_active_owner_id", "list_owners"}) {
      // Comparing whole results turns an unexpected success into an ordinary mismatch, with no
      // error() read from a result that has none.
      EXPECT_EQ(invoke_command(state.get(), command, payload),
                CommandResult(fail("Requête invalide : le JSON est mal formé.")))
          << command;
    }
  }
  EXPECT_EQ(snapshot(), before);
}

// A record asked for by an id that names none (never made, deleted, or
// another owner's) is named in French by what it is.
TEST_F(DispatcherTest, MissingRecordsAreNamedInFrench) {
  const auto other = add_owner("SCI Voisine");
  const auto tenant = insert("INSERT INTO locataire (nom, owner_id) VALUES ('Étranger', ?1)", other);
  // This receipt exists but belongs to the other owner, while owner 1 is active. It must get the
  // same answer as an id that was never made.
  const auto foreign_receipt =
      insert("INSERT INTO quittance (locataire_id, mois, owner_id) VALUES (?1, '2024-03', ?2)", tenant, other);
  // Inserted and then deleted, so the id in the first case is one that a row really had.
  const auto work = insert("INSERT INTO travaux (immeuble_id, titre, owner_id) VALUES (?1, 'Toiture', 1)",
                           add_building("Les Tilleuls", 1));
  sql("DELETE FROM travaux WHERE id = ?1", work);
  struct Case {
    const char* command;
    Json args;
    std::string want;
  };
  // Each case passes arguments that decode, so the answer comes from the search for the record and
  // not from the argument checks tested above.
  const std::vector<Case> cases = {
      {"get_work_details", {{"workId", work}}, "Chantier introuvable."},
      {"get_contractor_details", {{"contractorId", 404}}, "Artisan introuvable."},
      {"get_building_adjusted_kpis", {{"buildingId", 404}}, "Immeuble introuvable"},
      {"get_bank_transaction_detail", {{"txnId", 404}}, "Transaction bancaire introuvable."},
      {"set_bank_transaction_status",
       {{"txnId", 404}, {"matchedStatus", "ignored"}},
       "Transaction bancaire introuvable."},
      {"assign_bank_transaction_manual",
       {{"txnId", 404}, {"assignmentType", "other"}},
       "Transaction bancaire introuvable."},
      {"update_bank_matching_rule",
       {{"ruleId", 404},
        {"keyword", "EDF"},
        {"targetStatus", "ignored"},
        {"assignmentType", "other"},
        {"active", true}},
       "Règle introuvable."},
      {"delete_quittance", {{"id", foreign_receipt}}, "Quittance introuvable."},
      {"archive_quittance", {{"id", 404}}, "Quittance introuvable."},
      {"open_pdf", {{"id", foreign_receipt}}, "Quittance introuvable."},
      {"restore_entity", {{"trashId", 404}}, "Entree de corbeille introuvable."},
  };
  // Taken after the rows above are inserted, so only what the commands do can make a difference.
  const std::string before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(err(c.command, c.args), c.want);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DispatcherTest, ArgumentTextThatIsNotUtf8IsRefusedInFrenchAndRunsNothing) {
  const std::string before = snapshot();
  // The lone \x80 is not JSON either, yet it gets the UTF-8 message: the bytes are judged before
  // the syntax.
  for (const std::string& payload : {
           std::string("{\"form\": {\"name\": \"Caf\xE9\"}}"),       // Latin-1 é
           std::string("{\"form\": {\"name\": \"\xC3\"}}"),          // cut short
           std::string("{\"form\": {\"name\": \"\xED\xA0\x80\"}}"),  // a surrogate
           std::string("{\"form\": {\"name\": \"\xC0\xAF\"}}"),      // overlong
           std::string("{\"f\xFForm\": 1}"),                         // in a key
           std::string("\x80"),
       }) {
    SCOPED_TRACE(payload);
    EXPECT_EQ(invoke_command(state.get(), "save_owner", payload),
              CommandResult(fail(std::string(kArgumentsNotUtf8Text))));
    // Spells the sentence out, where the check above uses the constant, so a change to the
    // constant's wording shows up here.
    EXPECT_EQ(invoke_command(state.get(), "list_owners", payload),
              CommandResult(fail("Requête invalide : le texte n'est pas en UTF-8.")));
  }
  // Nor can a command's name be other than UTF-8.
  EXPECT_EQ(invoke_command(state.get(), "list_owners\xFF", "{}"),
            CommandResult(fail(std::string(kArgumentsNotUtf8Text))));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DispatcherTest, CommandsWithoutArgumentsIgnoreAnyPayload) {
  // Valid JSON of any shape passes when no argument is read; text that is malformed or not UTF-8
  // is still refused, as the tests above require.
  for (const char* payload : {"[]", "\"text\"", "42", "null", "{\"a\":1}"}) {
    SCOPED_TRACE(payload);
    EXPECT_TRUE(invoke_command(state.get(), "list_owners", payload).has_value());
  }
}

}  // namespace
}  // namespace fw::test
