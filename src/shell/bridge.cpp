#include "shell/bridge.hpp"

#include <string>

namespace fw::shell {

std::optional<CommandResult> run_plugin_command(AppState&, std::string_view name, std::string_view) {
  if (!name.starts_with("plugin:")) return std::nullopt;
  if (name == "plugin:app|version") return CommandResult(dump_compact(Json(std::string(kAppVersion))));
  return CommandResult(fail("Command " + std::string(name) + " not allowed"));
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
})();
)js";
  (void)http_token;
  return script;
}

}  // namespace fw::shell
