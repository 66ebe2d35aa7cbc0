#include "shell/bridge.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include "lib/dispatcher.hpp"
#include "services/document_storage_service.hpp"
#include "services/document_store.hpp"
#include "shell/opener.hpp"

namespace fw::shell {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kOpenableUrlPrefixes = {"mailto:", "tel:", "http://", "https://"};

// The sub-folders of a documents folder whose files the page may open; an
// attached document opens only as its row records it (recorded_document_file).
constexpr std::array<std::string_view, 3> kOpenableFolders = {"quittances", "signatures", "archives"};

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
  // The folder in effect and those used before it: a file stored before the
  // setting moved on opens where it was stored.
  FW_TRY_ASSIGN(folders, documents_folders_in_use(*db, state.default_documents_dir));
  auto target = real_path(requested);
  if (!target) return std::optional<fs::path>{};
  for (const auto& documents : folders) {
    for (const auto folder : kOpenableFolders) {
      // A folder that cannot be read back (an earlier one since made unreachable) holds nothing to open.
      const auto root = real_path(documents / folder);
      if (root && strictly_under(*target, *root)) return std::optional<fs::path>(*target);
    }
  }
  // An attached document: its row's own folder under one of those folders.
  return recorded_document_file(*db, folders, raw);
}

CommandResult open_url(const Json& args, const Launcher& launch) {
  FW_TRY_ASSIGN(url, decode_arg<std::string>("plugin:opener|open_url", "url", args));
  if (!opener_allows_url(url)) return fail("Not allowed to open url " + url);
  FW_TRY(launch(url));
  return std::string("null");
}

CommandResult open_path(AppState& state, const Json& args, const Launcher& launch) {
  FW_TRY_ASSIGN(path, decode_arg<std::string>("plugin:opener|open_path", "path", args));
  FW_TRY_ASSIGN(target, openable_path(state, path));
  if (!target) return fail("Not allowed to open path " + path);
  FW_TRY(launch(target->string()));
  return std::string("null");
}

// The shell's own commands, reached through the dispatcher once the lock let the call through.
CommandResult run_plugin_command(AppState& state, std::string_view name, const Json& args, const Launcher& launch) {
  const Launcher& launcher = launch ? launch : state.launch ? state.launch : Launcher(open_with_default_handler);
  if (name == "plugin:app|version") return CommandResult(dump_compact(Json(std::string(kAppVersion))));
  if (name == "plugin:opener|open_url") return open_url(args, launcher);
  if (name == "plugin:opener|open_path") return open_path(state, args, launcher);
  return CommandResult(fail("Command " + std::string(name) + " not allowed"));
}

}  // namespace

bool opener_allows_url(std::string_view url) {
  for (const auto prefix : kOpenableUrlPrefixes) {
    if (url.starts_with(prefix)) return true;
  }
  return false;
}

CommandResult run_bridge_command(AppState& state, std::string_view name, std::string_view args_text,
                                 const Launcher& launch) {
  return invoke_command(&state, name, args_text, [&state, &launch](std::string_view shell_name, const Json& args) {
    return run_plugin_command(state, shell_name, args, launch);
  });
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
