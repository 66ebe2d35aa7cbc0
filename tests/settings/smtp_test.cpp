// SMTP settings: the stored password form, the installation key file, and the
// two commands with their reading fallbacks.

#include "commands/smtp.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "services/smtp_crypto.hpp"
#include "services/smtp_settings.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

// These tests cover the SMTP password from its cipher up to the commands that save and read it.
// The first group checks the stored text against this fixed key of 31 characters, the second
// checks the key file on disk, and the last runs save_smtp_config and get_smtp_config on a
// database. A saved password is enciphered with the key file and written to app_config;
// load_smtp_settings gives it back in clear, while get_smtp_config only tells whether there is
// one.
constexpr std::string_view kKey = "0123456789abcdefghijklmnopqrstu";

TEST(SettingsSmtpCrypto, StoredFormTable) {
  struct Case {
    std::string password;
    std::string stored;
  };
  // Each password byte is combined by exclusive or with the key byte at the same position and
  // written as two lower-case hex digits. For "abc" the first byte is 0x61 with '0' (0x30), giving
  // 51. An empty password is stored as empty text, without the prefix.
  const std::vector<Case> cases = {
      {"", ""},
      {"abc", "ENC:515351"},
      {"é", "ENC:f398"},  // two UTF-8 bytes, two pairs
      {"pass word", "ENC:40504140144259455c"},
      // Byte 31 takes the key from its first byte again.
      {std::string(33, 'A'), "ENC:717073727574777679782023222524272629282b2a2d2c2f2e3130333235347170"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(encrypt_smtp_password(c.password, kKey), c.stored);
    EXPECT_EQ(decrypt_smtp_password(c.stored, kKey), c.password);
  }
}

TEST(SettingsSmtpCrypto, ReadingStoredValues) {
  struct Case {
    std::string stored;
    std::string want;
  };
  // Values without the exact prefix are returned as they are. After it, digits are read two at a
  // time, and the key advances even over a damaged pair: in 51zz51 the last pair meets '2' (0x32)
  // and gives 'c'. Using '1' instead would give a backquote. If the bytes obtained are not UTF-8,
  // the whole result is empty, so 51cf loses its valid 'a' too.
  const std::vector<Case> cases = {
      {"secret", "secret"},  // kept in clear by an older version
      {"ENC", "ENC"},        // the prefix without its colon
      {"EN", "EN"},
      {"E", "E"},
      {"enc:515351", "enc:515351"},  // the prefix is case-sensitive
      {"ENC:", ""},
      {"ENC:515351", "abc"},
      {"ENC:51zz51", "ac"},  // a damaged pair loses its byte only
      {"ENC:6AF29B", "Zé"},  // upper-case digits
      {"ENC:+5", "5"},       // "+" and one digit
      {"ENC:515", "a4"},     // an odd last chunk of one digit
      {"ENC:51+", "a"},      // "+" alone yields nothing
      {"ENC:cf", ""},        // decodes to 0xFF: not UTF-8
      {"ENC:51cf", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(decrypt_smtp_password(c.stored, kKey), c.want);
  }
}

TEST(SettingsSmtpCrypto, AnyPasswordComesBackWithTheSameKeyOnly) {
  const std::string other_key = "uTSRQPONMLKJIHGFEDCBAzyxwvutsrq";
  // One password is a single byte, one is longer than the key so that the key has to repeat, and
  // one has outer blanks that must survive.
  for (std::string password : {"x", "mot de passe très long avec des accents éèà et plus de 31 octets", " blanks "}) {
    SCOPED_TRACE(password);
    const auto stored = encrypt_smtp_password(password, kKey);
    // Four characters of prefix plus two digits per byte: "x" takes 6. The size counts bytes, so
    // an accented letter adds four digits.
    EXPECT_EQ(stored.size(), 4 + 2 * password.size());
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_EQ(decrypt_smtp_password(stored, kKey), password);
    EXPECT_NE(decrypt_smtp_password(stored, other_key), password);
  }
}

TEST(SettingsSmtpKey, MadeOncePrivateAndReused) {
  TempDir dir;
  // Loading alone must not create the key; only load_or_create_smtp_key does.
  EXPECT_FALSE(load_smtp_key(dir.path()).has_value());
  auto first = load_or_create_smtp_key(dir.path());
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(first->size(), kSmtpKeyLength);
  // The key is visible ASCII without blanks, the same range that makes a key of 31 spaces count as
  // damaged in the next test.
  for (char c : *first) EXPECT_TRUE(c > 0x20 && c < 0x7F);
  const auto file = dir / "smtp.key";
  EXPECT_EQ(file_mode(file), 0600u);
  // The file holds the key and nothing else, not even a final newline.
  EXPECT_EQ(read_file(file), *first);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  auto again = load_or_create_smtp_key(dir.path());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(load_smtp_key(dir.path()).value_or(""), *first);

  TempDir other;
  // If the second key could not be made, value_or gives back the first one and the check fails, so
  // an error cannot pass for a different key.
  EXPECT_NE(load_or_create_smtp_key(other.path()).value_or(*first), *first);
}

TEST(SettingsSmtpKey, ADamagedKeyIsAnErrorNeverReplaced) {
  TempDir dir;
  const auto file = dir / "smtp.key";
  // Wrong length, right length with characters out of range, and a good key followed by a newline.
  // The last shows that the file is not trimmed before it is checked.
  for (const std::string& damaged : std::vector<std::string>{"short", std::string(31, ' '), std::string(kKey) + "\n"}) {
    SCOPED_TRACE(damaged);
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the key is loaded.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_FALSE(load_or_create_smtp_key(dir.path()).has_value());
    EXPECT_FALSE(load_smtp_key(dir.path()).has_value());
    // The damaged file must stay byte for byte. A new key in its place would leave passwords
    // enciphered with the old one unreadable.
    EXPECT_EQ(read_file(file), damaged);
  }
  // A readable key left open to others is narrowed to its owner.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << kKey;
  ::chmod(file.c_str(), 0644);
  EXPECT_EQ(load_smtp_key(dir.path()).value_or(""), kKey);
  EXPECT_EQ(file_mode(file), 0600u);
}

class SettingsSmtpTest : public AppFixture {
 protected:
  // The server has outer blanks to show that texts are stored as typed. The password and the port
  // are the values the tests vary.
  static Json config(const std::string& password, int port = 587) {
    return {{"server", " smtp.example.org "},
            {"port", port},
            {"user", "moi@example.org"},
            {"password", password},
            {"from_label", "Mme Durand"},
            {"email_subject", "Quittance - {mois}"},
            {"email_body", "Bonjour {locataire},\n\nCordialement"}};
  }
  std::filesystem::path key_file() const { return dir / "smtp.key"; }
};

TEST_F(SettingsSmtpTest, FreshDatabaseAnswersEmptyTextsAndPort465) {
  EXPECT_EQ(ok("get_smtp_config").dump(),
            R"({"server":"","port":465,"user":"","password":"","from_label":"","email_subject":"",)"
            R"("email_body":"","password_set":false})");
  // Reading the settings must not create the key; it appears once a password has to be enciphered.
  EXPECT_FALSE(std::filesystem::exists(key_file()));
}

TEST_F(SettingsSmtpTest, StoredPortTexts) {
  struct Case {
    std::string text;
    int want;
  };
  // A stored port counts only if the whole text is a number from 0 to 65535, with an optional plus
  // sign and leading zeros. Anything else reads as 465: 65536 is one too many, and a blank on
  // either side is enough to reject 587. Zero is a valid value, not a missing one.
  const std::vector<Case> cases = {{"587", 587},
                                   {"+25", 25},
                                   {"0", 0},
                                   {"65535", 65535},
                                   {"000587", 587},
                                   {"65536", 465},
                                   {"-25", 465},
                                   {" 587", 465},
                                   {"587 ", 465},
                                   {"58a", 465},
                                   {"+", 465},
                                   {"", 465},
                                   {"99999999999999999999", 465}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Written directly, since save_smtp_config takes the port as a number and could not store most
    // of these texts.
    store("smtp_port", c.text);
    EXPECT_EQ(ok("get_smtp_config")["port"], c.want);
  }
}

TEST_F(SettingsSmtpTest, SaveStoresTextsAsTypedAndThePasswordEnciphered) {
  ok("save_smtp_config", {{"config", config("s3cret é")}});
  EXPECT_EQ(count("audit_log WHERE action = 'UPDATE' AND entity_type = 'smtp_config' AND entity_id IS NULL "
                  "AND entity_label = 'SMTP' AND details = ''"),
            1);
  EXPECT_EQ(file_mode(key_file()), 0600u);
  // Read from the file so that the stored password can be deciphered here without going through
  // the settings code.
  const std::string key = read_file(key_file());

  const auto password = stored("smtp_password").value_or("");
  EXPECT_TRUE(password.starts_with("ENC:")) << password;
  EXPECT_EQ(decrypt_smtp_password(password, key), "s3cret é");
  // Neither the password nor the key is anywhere in the database.
  const std::string everything = snapshot();
  EXPECT_EQ(everything.find("s3cret"), std::string::npos);
  EXPECT_EQ(everything.find(key), std::string::npos);

  const Json got = ok("get_smtp_config");
  EXPECT_EQ(got["server"], " smtp.example.org ");
  EXPECT_EQ(got["port"], 587);
  EXPECT_EQ(got["email_body"], "Bonjour {locataire},\n\nCordialement");
  EXPECT_EQ(got["password"], "");
  EXPECT_EQ(got["password_set"], true);

  // This is the path that needs the real password, so unlike the command it returns it in clear.
  auto loaded = load_smtp_settings(db(), dir.path());
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->password, "s3cret é");
  EXPECT_EQ(loaded->port, 587);
  EXPECT_EQ(loaded->server, " smtp.example.org ");
}

TEST_F(SettingsSmtpTest, EmptyPasswordKeepsTheStoredOneAndANewOneReplacesIt) {
  ok("save_smtp_config", {{"config", config("first")}});
  const auto before = stored("smtp_password");
  ok("save_smtp_config", {{"config", config("", 0)}});
  // The cipher has no random part, so the same password and key give the same text: this holds
  // whether the value is left alone or enciphered again.
  EXPECT_EQ(stored("smtp_password"), before);
  // The empty password protects only itself. The other fields of the same save are written, even a
  // port of 0.
  EXPECT_EQ(stored("smtp_port"), "0");
  EXPECT_EQ(ok("get_smtp_config")["port"], 0);
  EXPECT_EQ(load_smtp_settings(db(), dir.path())->password, "first");

  ok("save_smtp_config", {{"config", config("second")}});
  EXPECT_EQ(load_smtp_settings(db(), dir.path())->password, "second");
  EXPECT_EQ(count("audit_log WHERE entity_type = 'smtp_config'"), 3);
}

TEST_F(SettingsSmtpTest, TheStoredPasswordIsClearedOnlyWhenAskedFor) {
  ok("save_smtp_config", {{"config", config("first")}});
  // An empty field, with the flag absent, null or false, keeps the password.
  for (const Json& flag : {Json(), Json(false)}) {
    SCOPED_TRACE(flag.dump());
    Json args = {{"config", config("")}};
    // A null entry in the list means the key is left out altogether; an explicit null is sent
    // separately after the loop.
    if (!flag.is_null()) args["clearPassword"] = flag;
    ok("save_smtp_config", args);
    EXPECT_EQ(load_smtp_settings(db(), dir.path())->password, "first");
  }
  ok("save_smtp_config", {{"config", config("")}, {"clearPassword", nullptr}});
  EXPECT_EQ(load_smtp_settings(db(), dir.path())->password, "first");

  // A typed password with the flag is a contradiction: refused, nothing written.
  auto before = snapshot();
  // The password typed here differs from the stored one, so the snapshot would reveal either a
  // replacement or a clearing.
  EXPECT_EQ(err("save_smtp_config", {{"config", config("second")}, {"clearPassword", true}}),
            kSmtpPasswordClearAndTypeText);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(err("save_smtp_config", {{"config", config("")}, {"clearPassword", "oui"}}),
            "invalid args `clearPassword` for command `save_smtp_config`: invalid type: string \"oui\", expected a "
            "boolean");
  EXPECT_EQ(snapshot(), before);

  // Cleared with the other settings saved as sent, and audited as a save.
  ok("save_smtp_config", {{"config", config("", 2525)}, {"clearPassword", true}});
  EXPECT_EQ(stored("smtp_password"), "");
  EXPECT_EQ(stored("smtp_port"), "2525");
  EXPECT_EQ(ok("get_smtp_config")["password_set"], false);
  EXPECT_EQ(load_smtp_settings(db(), dir.path())->password, "");
  // Five saves went through: the first, two in the loop, the explicit null and the clearing. The
  // two refused calls left no entry.
  EXPECT_EQ(count("audit_log WHERE entity_type = 'smtp_config'"), 5);
  // A password kept in clear by an older version goes the same way.
  sql("UPDATE app_config SET value = 'old clear' WHERE key = 'smtp_password'");
  ok("save_smtp_config", {{"config", config("")}, {"clearPassword", true}});
  EXPECT_EQ(stored("smtp_password"), "");
  // And a new one can be stored again.
  ok("save_smtp_config", {{"config", config("third")}, {"clearPassword", false}});
  EXPECT_EQ(load_smtp_settings(db(), dir.path())->password, "third");
}

TEST_F(SettingsSmtpTest, APasswordKeptInClearWorksAndIsEncipheredAtTheNextSave) {
  // A plain insert is enough because the database is fresh and has no smtp_password row yet.
  ASSERT_TRUE(db().exec("INSERT INTO app_config (key, value) VALUES ('smtp_password', 'old clear')"));
  EXPECT_EQ(ok("get_smtp_config")["password"], "");
  EXPECT_EQ(ok("get_smtp_config")["password_set"], true);
  // Read in clear without any key file.
  EXPECT_EQ(load_smtp_settings(db(), dir.path())->password, "old clear");

  // An empty password keeps the value but not its form: text found in clear is enciphered on the
  // way, and the key file is created for it.
  ok("save_smtp_config", {{"config", config("")}});
  EXPECT_TRUE(stored("smtp_password").value_or("").starts_with("ENC:"));
  EXPECT_EQ(load_smtp_settings(db(), dir.path())->password, "old clear");
}

TEST_F(SettingsSmtpTest, AnEncipheredPasswordWithoutItsKeyIsAClearError) {
  ok("save_smtp_config", {{"config", config("first")}});
  // Removed after the save, so the database still holds a value with the ENC: prefix that nothing
  // can decipher. Loading must report this instead of returning an empty password.
  std::filesystem::remove(key_file());
  auto loaded = load_smtp_settings(db(), dir.path());
  ASSERT_FALSE(loaded.has_value());
  EXPECT_NE(loaded.error().find("Clé SMTP introuvable"), std::string::npos) << loaded.error();
}

TEST_F(SettingsSmtpTest, IllFormedConfigsAreRefusedAndChangeNothing) {
  Json no_body = config("x");
  no_body.erase("email_body");
  struct Case {
    Json value;
    std::string want;
  };
  // The port limits are tested one step outside each end, 65536 and -1. The array has six values
  // where seven are needed. The common start of the messages is added in the loop.
  const std::vector<Case> cases = {
      {config("x", 65536), "invalid value: integer `65536`, expected u16"},
      {config("x", -1), "invalid value: integer `-1`, expected u16"},
      {no_body, "missing field `email_body`"},
      {Json::array({"s", 25, "u", "p", "f", "s"}), "invalid length 6, expected struct SmtpConfig with 7 elements"},
  };
  Json fractional = config("x");
  fractional["port"] = 25.5;
  Json text_port = config("x");
  text_port["port"] = "25";
  const std::string before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(err("save_smtp_config", {{"config", c.value}}),
              "invalid args `config` for command `save_smtp_config`: " + c.want);
  }
  // For a fractional port and a port sent as text, the wording is left open; only the refusal and
  // the unchanged database matter.
  err("save_smtp_config", {{"config", fractional}});
  err("save_smtp_config", {{"config", text_port}});
  EXPECT_EQ(snapshot(), before);
  // Every refused config but the array carried the password "x", so a missing key file shows that
  // the arguments are checked before any key is made.
  EXPECT_FALSE(std::filesystem::exists(key_file()));

  // The array follows the field order: server, port, user, password, from_label, email_subject,
  // email_body.
  ok("save_smtp_config", {{"config", Json::array({"s", 25, "u", "", "f", "sub", "body"})}});
  EXPECT_EQ(ok("get_smtp_config")["port"], 25);
}

}  // namespace
}  // namespace fw::test
