/*
 * Builds one e-mail and sends it through libcurl, and parses the mailboxes such a message needs.
 * send_mail refuses line breaks in header values, checks the account, then prepares the message in
 * one of two forms: a quoted-printable text streamed by read_plain, or a libcurl MIME tree when
 * there are attachments. A ConnectionWatch runs its own thread beside the transfer and shares the
 * current socket with libcurl's callbacks under a mutex. libcurl borrows the lists, the MIME tree,
 * the upload state and the watch, so these must stay alive through the transfer. The address
 * parsers do no network work.
 */
#include "services/smtp_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "services/texts/smtp.hpp"
#include "util/secrets.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

bool has_newline(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Letters, digits and the punctuation RFC 5322 allows in an unquoted word. It serves both local
// parts and display names; the bytes of an accented letter do not match.
bool is_atext(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Accepts the dotted form only: "a.b" passes, while ".a", "a." and "a..b" fail. A quoted local
// part fails too, since the quote is not an atext character.
bool valid_local_part(std::string_view local) {
  if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.') return false;
  if (local.find("..") != std::string_view::npos) return false;
  return std::all_of(local.begin(), local.end(), [](char c) { return c == '.' || is_atext(c); });
}

// Walks the labels from dot to dot. "localhost" passes as a single label; "a..b" and
// "example.org." fail on an empty label, and an address literal fails on its bracket.
bool valid_domain(std::string_view domain) {
  if (domain.empty() || domain.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    const auto dot = domain.find('.', start);
    const std::string_view label =
        domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    // The last label has no dot after it, and reaching it means that the earlier ones passed as
    // well.
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Tabs, control characters and DEL fail. Bytes from 0x80 fail whether char is signed (they are
// negative) or not (they exceed 0x7E). An empty text passes.
bool is_plain_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2, which would wrap round for an input shorter
  // than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                   static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One or two bytes are left, and the missing ones count as zero bits. "A" (0x41) gives the
  // indexes 16 and 16, hence "QQ==".
  if (i < bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Escapes the quote and the backslash, the two characters that would end or alter the quoted
// string. Line breaks are not handled here: send_mail has refused them before.
std::string quoted_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// RFC 2231 form of a parameter value: UTF-8'' then percent-encoded bytes.
std::string extended_parameter(std::string_view utf8) {
  // The two quotes enclose an optional language tag, left empty here. "é.pdf" becomes
  // UTF-8''%C3%A9.pdf.
  std::string out = "UTF-8''";
  for (char c : utf8) {
    // Unsigned, so that a byte above 0x7F is formatted as two hex digits and not as a negative
    // number.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += fmt::format("%{:02X}", byte);
    }
  }
  return out;
}

// The day and month names come from fixed tables because the header needs the English ones
// whatever the process's locale. A time of 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
std::string rfc5322_date(std::time_t now) {
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  // Fills a local structure; gmtime would use one shared by all threads.
  gmtime_r(&now, &utc);
  return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} +0000", kDays[utc.tm_wday], utc.tm_mday, kMonths[utc.tm_mon],
                     utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

// The part after the last '@' of the sender becomes the right side of the identifier. send_mail
// does not parse the address itself, so one without '@' can get here and takes "localhost".
Result<std::string> message_id(std::string_view from_address) {
  FW_TRY_ASSIGN(id, random_hex(32));
  const auto at = from_address.rfind('@');
  const std::string_view domain = at == std::string_view::npos ? "localhost" : from_address.substr(at + 1);
  return fmt::format("<{}@{}>", id, domain);
}

// Line breaks of a text part are CRLF on the wire.
std::string crlf_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A pair already in place is consumed whole, otherwise "a\r\nb" would gain a second line
    // break. A lone CR or a lone LF becomes one CRLF.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      ++i;
    } else if (text[i] == '\n' || text[i] == '\r') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

// A text with CRLF line breaks as quoted-printable (RFC 2045): printable
// ASCII as it is, blanks too except at a line's end, any other byte as =XX,
// lines cut with a soft break before 76 characters. Decoded, it gives the
// text back exactly, with no line break added at its end.
std::string quoted_printable(std::string_view crlf_text) {
  std::string out;
  out.reserve(crlf_text.size() + crlf_text.size() / 8);
  std::size_t start = 0;
  while (true) {
    const auto end = crlf_text.find("\r\n", start);
    const std::string_view line = crlf_text.substr(start, end == std::string_view::npos ? end : end - start);
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      const bool blank = byte == ' ' || byte == '\t';
      // A blank that ends its line is encoded because transports may strip it: "a " followed by a
      // line break is written "a=20".
      const bool plain = (byte >= 33 && byte <= 126 && byte != '=') || (blank && i + 1 < line.size());
      const std::string piece = plain ? std::string(1, line[i]) : fmt::format("={:02X}", byte);
      // Room is left for the "=" of a soft break.
      if (width + piece.size() > 75) {
        // The piece moves whole to the next line, so an =XX is not split: at width 73, "=E9" would
        // reach 76. A multi-byte character may be split between lines, which is harmless since the
        // decoder joins bytes.
        out += "=\r\n";
        width = 0;
      }
      out += piece;
      width += piece.size();
    }
    // The last line ends with a soft break: the end of data needs a line
    // break, which the text does not have and must not gain.
    if (end == std::string_view::npos) return out + "=\r\n";
    out += "\r\n";
    start = end + 2;
  }
}

// The plain message handed to libcurl piece by piece.
struct PlainUpload {
  // A reference to the caller's string, which must outlive the transfer and stay unchanged during
  // it.
  const std::string& text;
  // Bytes already handed over; it does not pass text.size(), so the subtraction in read_plain
  // cannot wrap.
  std::size_t sent;
};

// libcurl calls this until it has the whole message. It copies what fits in the buffer and moves
// the mark; returning 0 tells libcurl that the data has ended.
std::size_t read_plain(char* buffer, std::size_t size, std::size_t count, void* data) {
  auto* upload = static_cast<PlainUpload*>(data);
  const std::size_t n = std::min(size * count, upload->text.size() - upload->sent);
  std::copy_n(upload->text.data() + upload->sent, n, buffer);
  upload->sent += n;
  return n;
}

// A host name, an IPv4 address or an IPv6 address, ready for the URL.
std::optional<std::string> url_host(std::string_view host) {
  if (host.empty()) return std::nullopt;
  // A colon can only belong to an IPv6 address here. "mail.example.org:587" also takes this branch
  // and is refused at the 'm', so a port cannot slip in with the host.
  if (host.find(':') != std::string_view::npos) {
    // Brackets are optional on input and put back below: "::1" and "[::1]" both give "[::1]".
    if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const bool ok = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
    });
    if (!ok) return std::nullopt;
    return "[" + std::string(host) + "]";
  }
  // Characters such as '/', '@', '?' or a space would change how the URL built in send_mail is
  // split, so they are refused.
  const bool ok = std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
  if (!ok) return std::nullopt;
  return std::string(host);
}

// The global set-up has to run before the first handle and not from two threads at once; call_once
// makes concurrent senders wait for it.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One deleter for the three kinds of libcurl object, the overload being chosen by pointer type.
// unique_ptr does not call it for a null pointer.
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Cuts the connection when the whole message's deadline passes, from a
// thread of its own: libcurl's time-outs do not bound everything (after a
// time-out, or once the message is accepted, it still waits for the reply to
// its QUIT up to its response time-out, and calls no callback meanwhile).
// Once cut, every read and write of the connection fails at once.
class ConnectionWatch {
 public:
  explicit ConnectionWatch(std::chrono::steady_clock::time_point deadline)
      : thread_([this, deadline] { watch(deadline); }) {}
  // done_ is set under the lock so that the thread cannot miss the wake-up between testing it and
  // going to sleep. The join then returns promptly instead of waiting for the deadline.
  ~ConnectionWatch() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  bool cut() const {
    std::lock_guard lock(mutex_);
    return cut_;
  }

  // libcurl's socket callbacks: the watch knows the connection from its
  // opening to its closing, so that it never touches a number reused since.
  static int opened(void* data, curl_socket_t socket, curlsocktype) {
    auto* self = static_cast<ConnectionWatch*>(data);
    std::lock_guard lock(self->mutex_);
    self->socket_ = socket;
    // Past the deadline the watch thread has already ended, so a socket opened late has to be shut
    // down here.
    if (self->cut_) ::shutdown(socket, SHUT_RDWR);
    return CURL_SOCKOPT_OK;
  }
  static int closing(void* data, curl_socket_t socket) {
    auto* self = static_cast<ConnectionWatch*>(data);
    std::lock_guard lock(self->mutex_);
    // Closing a socket other than the one held leaves the held one under watch.
    if (self->socket_ == socket) self->socket_ = CURL_SOCKET_BAD;
    // This callback replaces libcurl's own close, so the descriptor has to be closed here. It
    // happens with the lock held, which keeps the watch thread from acting on the number
    // meanwhile.
    return ::close(socket);
  }

 private:
  void watch(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // The wait releases the mutex, so the callbacks can run meanwhile. It returns true once done_
    // is set, even right at the deadline, and a spurious wake-up just resumes the wait.
    if (wake_.wait_until(lock, deadline, [this] { return done_; })) return;
    cut_ = true;
    // shutdown makes pending reads and writes return but keeps the descriptor open: libcurl still
    // owns it and closes it through closing.
    if (socket_ != CURL_SOCKET_BAD) ::shutdown(socket_, SHUT_RDWR);
  }

  // Guards socket_, cut_ and done_, which the watch thread shares with the thread running the
  // transfer.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  curl_socket_t socket_ = CURL_SOCKET_BAD;
  bool cut_ = false;
  bool done_ = false;
  // Declared last so that the thread starts after the mutex, the condition variable and the flags
  // it uses have been constructed.
  std::thread thread_;
};

// Failure before the transfer starts: no cause, and server_silent stays false.
std::unexpected<SmtpFailure> setup_failure(std::string message) {
  return std::unexpected(SmtpFailure{SmtpFailure::Stage::Setup, std::move(message), {}});
}

// Appends one line to a header list; the list keeps its own copy.
bool append(std::unique_ptr<curl_slist, CurlDeleter>& list, const std::string& line) {
  // On failure this returns null and leaves the old list as it was, still owned by the pointer.
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) return false;
  (void)list.release();
  // Ownership was released first because a non-empty list keeps its head when it grows: a plain
  // reset would free the very list it had just taken.
  list.reset(grown);
  return true;
}

}  // namespace

Result<Mailbox> parse_address(std::string_view text) {
  if (has_newline(text)) return fail(std::string(kNewlineRefused));
  if (text.empty()) return fail(std::string(kEmptyAddressText));
  const auto at = text.rfind('@');
  if (at == std::string_view::npos) return fail(missing_at_sign_text(text));
  const std::string_view local = text.substr(0, at);
  const std::string_view domain = text.substr(at + 1);
  if (!valid_local_part(local)) return fail(bad_local_part_text(text));
  if (!valid_domain(domain)) return fail(bad_domain_text(text));
  return Mailbox{{}, std::string(text)};
}

Result<Mailbox> parse_mailbox(std::string_view text) {
  if (has_newline(text)) return fail(std::string(kNewlineRefused));
  // The trim comes after the line break check, so a break at either end is refused too, whatever
  // trim removes.
  text = trim(text);
  if (text.empty()) return fail(std::string(kEmptyAddressText));
  if (text.back() != '>') {
    if (text.find('<') != std::string_view::npos) return fail(std::string(kMissingClosingBracketText));
    return parse_address(text);
  }
  const auto open = text.rfind('<');
  if (open == std::string_view::npos) return fail(std::string(kMissingOpeningBracketText));
  // The length leaves out both brackets: for "<a@b>", 5 - 0 - 2 = 3. It cannot wrap, since the
  // text ends with '>' and the '<' comes before it.
  FW_TRY_ASSIGN(mailbox, parse_address(text.substr(open + 1, text.size() - open - 2)));
  std::string_view name = trim(text.substr(0, open));
  // The size test keeps a lone quote from serving as both opening and closing one; it is refused
  // as a bad display name instead.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    std::string unquoted;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
      // A backslash is dropped and the character after it kept, so "a\"b" between quotes gives
      // a"b. Just before the closing quote there is nothing to escape, and the backslash stays as
      // it is.
      if (name[i] == '\\' && i + 2 < name.size())
        ++i;
      else if (name[i] == '"')
        return fail(std::string(kBadQuotedNameText));
      unquoted += name[i];
    }
    mailbox.name = std::move(unquoted);
  } else {
    if (name.find_first_of("<>\"") != std::string_view::npos) return fail(std::string(kBadDisplayNameText));
    mailbox.name = std::string(name);
  }
  return mailbox;
}

namespace {

// A header value as it goes on the wire: plain printable ASCII unchanged,
// anything else as RFC 2047 encoded words (UTF-8, base64), folded.
std::string encode_header_text(std::string_view utf8) {
  // Plain text containing "=?" is encoded too, or a reader could take it for an encoded word. So
  // is a text over 900 bytes, as the encoded form can be folded.
  if (is_plain_ascii(utf8) && utf8.find("=?") == std::string_view::npos && utf8.size() <= 900) {
    return std::string(utf8);
  }
  // Each encoded word carries at most 45 bytes (60 base64 characters), cut
  // between characters, so that it stays within 75 characters.
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t end = i;
    while (end < utf8.size()) {
      const std::size_t next = end + decode_utf8(utf8, end).length;
      // The word stops before a character that would pass 45 bytes: thirty "é" (60 bytes) make
      // words of 44 and 16 bytes. With its 12 characters of framing a word has at most 72.
      if (next - i > 45) break;
      end = std::min(next, utf8.size());
    }
    // When not even one character was taken, one byte goes alone so that the outer loop advances.
    if (end == i) end = std::min(i + 1, utf8.size());
    // Line break and space fold the header. Readers drop the white space between two adjacent
    // encoded words, so the text gains nothing.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(utf8.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

// "address", "Name <address>", "\"Quoted, Name\" <address>" or an encoded name.
std::string format_mailbox(const Mailbox& mailbox) {
  if (mailbox.name.empty()) return mailbox.address;
  std::string name;
  // This case comes first because an encoded word is not recognised inside a quoted string.
  if (!is_plain_ascii(mailbox.name)) {
    name = encode_header_text(mailbox.name);
  } else if (std::all_of(mailbox.name.begin(), mailbox.name.end(), [](char c) { return c == ' ' || is_atext(c); })) {
    name = mailbox.name;
  } else {
    // The name has punctuation that means something in an address list, such as the comma of
    // "Dupont, Jean" or a dot.
    name = quoted_string(mailbox.name);
  }
  return name + " <" + mailbox.address + ">";
}

}  // namespace

// Makes no connection. An empty user or password passes; an empty host does not.
Status check_smtp_account(const SmtpAccount& account) {
  if (has_newline(account.user) || has_newline(account.password)) {
    return fail(smtp_credentials_invalid_text());
  }
  if (!url_host(account.host)) return fail(smtp_server_invalid_text(account.host));
  return {};
}

// Blocks until the message is accepted or has failed, with a handle and a connection for this
// message alone. Failures before curl_easy_perform are reported as Setup, later ones as Exchange.
std::expected<void, SmtpFailure> send_mail(const SmtpAccount& account, const MailMessage& message) {
  // Nothing that becomes a header may carry a line break of its own.
  const std::array<std::pair<const char*, const std::string*>, 5> header_values = {{
      {"From", &message.from.name},
      {"To", &message.to.name},
      {"Subject", &message.subject},
      {"From", &message.from.address},
      {"To", &message.to.address},
  }};
  for (const auto& [header, value] : header_values) {
    if (has_newline(*value)) return setup_failure(mail_header_invalid_text(header));
  }
  for (const auto& attachment : message.attachments) {
    if (has_newline(attachment.file_name) || has_newline(attachment.content_type)) {
      return setup_failure(mail_attachment_invalid_text());
    }
  }
  if (auto usable = check_smtp_account(account); !usable) return setup_failure(std::move(usable).error());
  const auto host = url_host(account.host);
  if (!host) return setup_failure(smtp_server_invalid_text(account.host));

  init_curl_once();
  // Made before the handle and gone after it: the handle's clean-up may still use the connection.
  auto watch = std::make_unique<ConnectionWatch>(std::chrono::steady_clock::now() + account.deadlines.whole);
  // The watch's deadline is already running here, so the time spent building the message counts
  // towards it.
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return setup_failure(std::string(kSmtpInitFailedText));
  CURL* handle = curl.get();

  // Port 587 starts in clear and must switch to TLS; every other port speaks TLS at once.
  const bool starttls = account.port == 587;
  const std::string url = fmt::format("{}://{}:{}", starttls ? "smtp" : "smtps", *host, account.port);

  const auto id = message_id(message.from.address);
  if (!id) return setup_failure(message_prepare_failed_text(id.error()));
  std::unique_ptr<curl_slist, CurlDeleter> recipients;
  const std::string mail_from = "<" + message.from.address + ">";
  if (!append(recipients, "<" + message.to.address + ">")) {
    return setup_failure(std::string(kMessageOutOfMemoryText));
  }
  // Both message forms share these lines. In the MIME form libcurl adds the MIME-Version and
  // content headers itself.
  const std::array<std::string, 5> header_lines = {
      "Date: " + rfc5322_date(std::time(nullptr)), "From: " + format_mailbox(message.from),
      "To: " + format_mailbox(message.to), "Subject: " + encode_header_text(message.subject), "Message-ID: " + *id};
  const std::string text = crlf_lines(message.body);

  // A message without attachment is one plain text part, written here whole;
  // one with attachments is built by libcurl, the text as its first part.
  std::unique_ptr<curl_slist, CurlDeleter> headers;
  std::unique_ptr<curl_mime, CurlDeleter> mime;
  // The parts point to these lists without owning them (the 0 given to curl_mime_headers), so they
  // are kept here until the transfer is over.
  std::vector<std::unique_ptr<curl_slist, CurlDeleter>> part_headers;
  std::string plain;
  // Bound to plain while it is still empty; being a reference, it sees the text added below.
  PlainUpload upload{plain, 0};
  if (message.attachments.empty()) {
    for (const auto& line : header_lines) plain += line + "\r\n";
    plain +=
        "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    plain += quoted_printable(text);
  } else {
    for (const auto& line : header_lines) {
      if (!append(headers, line)) return setup_failure(std::string(kMessageOutOfMemoryText));
    }
    mime.reset(curl_mime_init(handle));
    if (!mime) return setup_failure(std::string(kMessagePrepareFailedText));
    curl_mimepart* text_part = curl_mime_addpart(mime.get());
    // curl_mime_data copies the bytes, so neither the text nor the attachments are needed by the
    // part afterwards.
    if (!text_part || curl_mime_data(text_part, text.data(), text.size()) != CURLE_OK ||
        curl_mime_type(text_part, "text/plain; charset=utf-8") != CURLE_OK ||
        curl_mime_encoder(text_part, "quoted-printable") != CURLE_OK) {
      return setup_failure(std::string(kMessageTextFailedText));
    }
    for (const auto& attachment : message.attachments) {
      curl_mimepart* part = curl_mime_addpart(mime.get());
      std::unique_ptr<curl_slist, CurlDeleter> disposition;
      // A plain name uses the ordinary quoted parameter; one with other characters needs the
      // extended form, marked by the star.
      const std::string value = is_plain_ascii(attachment.file_name)
                                    ? "filename=" + quoted_string(attachment.file_name)
                                    : "filename*=" + extended_parameter(attachment.file_name);
      if (!part || !append(disposition, "Content-Disposition: attachment; " + value) ||
          curl_mime_data(part, attachment.data.data(), attachment.data.size()) != CURLE_OK ||
          curl_mime_type(part, attachment.content_type.c_str()) != CURLE_OK ||
          curl_mime_encoder(part, "base64") != CURLE_OK || curl_mime_headers(part, disposition.get(), 0) != CURLE_OK) {
        return setup_failure(std::string(kAttachFailedText));
      }
      // Moving the pointer does not move the list, so the address given to the part stays valid.
      part_headers.push_back(std::move(disposition));
    }
  }

  std::array<char, CURL_ERROR_SIZE> detail{};
  const auto connect_ms = static_cast<long>(account.deadlines.connect.count());
  const auto whole_ms = static_cast<long>(account.deadlines.whole.count());
  // Rounded up because the response time-out is in whole seconds: 1500 ms gives 2, and 0 still
  // gives 1. The deadline message shows the same number.
  const long whole_seconds = std::max(1L, (whole_ms + 999) / 1000);
  // The chain stops at the first refused option. CURLUSESSL_ALL makes the transfer fail when a
  // server on port 587 offers no STARTTLS, rather than go on in clear.
  const bool configured =
      curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps") == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
      (!account.ca_file || curl_easy_setopt(handle, CURLOPT_CAINFO, account.ca_file->c_str()) == CURLE_OK) &&
      curl_easy_setopt(handle, CURLOPT_USERNAME, account.user.c_str()) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_PASSWORD, account.password.c_str()) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_MAIL_FROM, mail_from.c_str()) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get()) == CURLE_OK &&
      (mime ? curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
                  curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get()) == CURLE_OK
            : curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L) == CURLE_OK &&
                  curl_easy_setopt(handle, CURLOPT_READFUNCTION, &read_plain) == CURLE_OK &&
                  curl_easy_setopt(handle, CURLOPT_READDATA, &upload) == CURLE_OK &&
                  curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(plain.size())) ==
                      CURLE_OK) &&
      curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connect_ms) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, whole_ms) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, whole_seconds) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, &ConnectionWatch::opened) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_SOCKOPTDATA, watch.get()) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &ConnectionWatch::closing) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, watch.get()) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail.data()) == CURLE_OK;
  if (!configured) return setup_failure(std::string(kSmtpSetupFailedText));

  const auto started = std::chrono::steady_clock::now();
  const CURLcode code = curl_easy_perform(handle);
  // The watch is consulted only after a failure: if libcurl reports success, the message counts as
  // sent even when the connection was cut while closing.
  if (code != CURLE_OK) {
    // A deadline of ours: said in the user's words, without libcurl's detail.
    if (watch->cut() || code == CURLE_OPERATION_TIMEDOUT) {
      // Both of libcurl's time-outs return the same code, so the elapsed time tells them apart:
      // with the defaults, a stop at 15 s is the connection's, one at 60 s the whole exchange's.
      const bool whole = watch->cut() || std::chrono::steady_clock::now() - started >= account.deadlines.whole;
      return std::unexpected(SmtpFailure{
          SmtpFailure::Stage::Exchange,
          whole ? send_deadline_text(whole_seconds) : connect_deadline_text(std::max(1L, (connect_ms + 999) / 1000)),
          {},
          true});
    }
    std::string cause(detail.data());
    std::string text_message = curl_easy_strerror(code);
    // When libcurl left the bare text of the code in the buffer, the cause would repeat the
    // message.
    if (cause == text_message) cause.clear();
    // Sets server_silent. Other failures, such as a refused login, leave it false because the
    // server did answer.
    const bool unreachable = code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST;
    return std::unexpected(
        SmtpFailure{SmtpFailure::Stage::Exchange, std::move(text_message), std::move(cause), unreachable});
  }
  return {};
}

}  // namespace fw
