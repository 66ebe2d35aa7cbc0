// The window benchmark's anchor: the least a WebKitGTK window does to show a
// page that asks its native side one thing. One page served from a custom
// scheme makes one script-message call; the native side answers it from an
// idle callback, and the page then paints its whole body in the marker colour.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>anchor</title></head>
<body style="margin:0;background:#f8fafc">
<script>
window.webkit.messageHandlers.anchor.postMessage({cmd: 'ping', args: '{}'}).then((answer) => {
  document.body.style.background = JSON.parse(answer).colour;
});
</script>
</body></html>)";

void serve_page(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, -1, nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, -1);
  webkit_uri_scheme_response_set_content_type(response, "text/html; charset=utf-8");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

struct Pending {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
};

gboolean answer(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  JSCValue* value = jsc_value_new_string(pending->js, R"({"colour":"#ff00ff"})");
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  g_object_unref(pending->js);
  webkit_script_message_reply_unref(pending->reply);
  delete pending;
  return G_SOURCE_REMOVE;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  g_idle_add(answer, new Pending{webkit_script_message_reply_ref(reply),
                                 JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))});
  return TRUE;
}

}  // namespace

int main() {
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1600, 1020);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "anchor", serve_page, nullptr, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "anchor", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::anchor", G_CALLBACK(on_message), nullptr);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "anchor://page/");
  gtk_main();
  g_object_unref(context);
  return 0;
}
