#include "shell/bridge.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include "lib/dispatcher.hpp"
#include "services/app_lock.hpp"
#include "services/document_storage_service.hpp"
#include "services/document_store.hpp"
#include "shell/opener.hpp"

namespace fw::shell {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kOpenableUrlPrefixes = {"mailto:", "tel:", "http://", "https://"};

// The sub-folders of the documents folder whose files the page may open.
constexpr std::array<std::string_view, 6> kOpenableFolders = {
    "quittances", "signatures", "archives", "work_documents", "contractor_documents", "contract_documents"};

Result<std::string> string_argument(std::string_view command, std::string_view key, std::string_view args_text) {
  FW_TRY_ASSIGN(args, parse_call_arguments(args_text));
  return decode_arg<std::string>(command, key, args);
}

// Whether `path` lies below `folder` (at least one component deeper).
bool strictly_under(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return p != path.end() && !p->empty();
}

// Resolves `..` and symbolic links of the part that exists, so that what is
// checked is the file the desktop would open.
Result<fs::path> real_path(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return fail(ec.message());
  if (!real.has_filename() && real.has_relative_path()) real = real.parent_path();
  return real;
}

// The real path of `raw` when it is inside the opener's folders, else nothing.
Result<std::optional<fs::path>> openable_path(AppState& state, std::string_view raw) {
  if (raw.empty() || raw.find('\0') != std::string_view::npos) return std::optional<fs::path>{};
  const fs::path requested{std::string(raw)};
  if (!requested.is_absolute()) return std::optional<fs::path>{};

  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(documents, resolve_documents_base_dir(*db, state.default_documents_dir));
  auto target = real_path(requested);
  if (!target) return std::optional<fs::path>{};
  for (const auto folder : kOpenableFolders) {
    FW_TRY_ASSIGN(root, real_path(documents / folder));
    if (strictly_under(*target, root)) return std::optional<fs::path>(*target);
  }
  // A document stored before the documents folder moved stays where it was recorded.
  return recorded_document_file(*db, raw);
}

CommandResult open_url(std::string_view args_text, const Launcher& launch) {
  constexpr std::string_view command = "plugin:opener|open_url";
  FW_TRY_ASSIGN(url, string_argument(command, "url", args_text));
  if (!opener_allows_url(url)) return fail("Not allowed to open url " + url);
  FW_TRY(launch(url));
  return std::string("null");
}

CommandResult open_path(AppState& state, std::string_view args_text, const Launcher& launch) {
  constexpr std::string_view command = "plugin:opener|open_path";
  if (auto refused = refuse_while_locked(state, command)) return fail(std::move(*refused));
  FW_TRY_ASSIGN(path, string_argument(command, "path", args_text));
  FW_TRY_ASSIGN(target, openable_path(state, path));
  if (!target) return fail("Not allowed to open path " + path);
  FW_TRY(launch(target->string()));
  return std::string("null");
}

}  // namespace

bool opener_allows_url(std::string_view url) {
  for (const auto prefix : kOpenableUrlPrefixes) {
    if (url.starts_with(prefix)) return true;
  }
  return false;
}

std::optional<CommandResult> run_plugin_command(AppState& state, std::string_view name, std::string_view args_text,
                                                const Launcher& launch) {
  if (!name.starts_with("plugin:")) return std::nullopt;
  const Launcher& launcher = launch ? launch : state.launch ? state.launch : Launcher(open_with_default_handler);
  if (name == "plugin:app|version") return CommandResult(dump_compact(Json(std::string(kAppVersion))));
  if (name == "plugin:opener|open_url") return open_url(args_text, launcher);
  if (name == "plugin:opener|open_path") return open_path(state, args_text, launcher);
  return CommandResult(fail("Command " + std::string(name) + " not allowed"));
}

CommandResult run_bridge_command(AppState& state, std::string_view name, std::string_view args_text) {
  if (auto answer = run_plugin_command(state, name, args_text)) return std::move(*answer);
  return invoke_command(&state, name, args_text);
}

std::string bridge_script(std::string_view http_token) {
  // In the window the page posts to the script-message handler; in a browser it
  // posts to /invoke with the token given in the address.
  std::string script = R"js(
(function () {
  if (window.__FENWARA__) return;
  var toText = function (e) { return typeof e === 'string' ? e : (e && e.message) ? e.message : String(e); };
  var viaWindow = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.fenwara;
  var token = null;
  if (!viaWindow) {
    var fromUrl = new URLSearchParams(window.location.search).get('token');
    if (fromUrl) { try { sessionStorage.setItem('fenwara-token', fromUrl); } catch (e) {} }
    try { token = fromUrl || sessionStorage.getItem('fenwara-token'); } catch (e) { token = fromUrl; }
  }
  function invoke(cmd, args) {
    var body = JSON.stringify(args === undefined || args === null ? {} : args);
    if (viaWindow) {
      return viaWindow.postMessage({ cmd: String(cmd), args: body }).then(
        function (text) { return JSON.parse(text); },
        function (e) { throw toText(e); });
    }
    return fetch('/invoke/' + encodeURIComponent(String(cmd)), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Fenwara-Token': token || '' },
      body: body
    }).then(function (response) {
      return response.text().then(function (text) {
        if (response.ok) return JSON.parse(text);
        throw text;
      });
    }, function (e) { throw toText(e); });
  }
  window.__FENWARA__ = { invoke: invoke };

  // Links meant for another window (target _blank, or Ctrl/Shift held) open
  // in the desktop's browser, mail or telephone handler instead.
  var external = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = event.composedPath ? event.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] && path[i].tagName === 'A') { link = path[i]; break; }
    }
    if (!link || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    var url;
    try { url = new URL(link.href); } catch (e) { return; }
    if (external.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: url.href }).catch(function (e) { console.error(toText(e)); });
  });
})();
)js";
  (void)http_token;
  return script;
}

}  // namespace fw::shell
