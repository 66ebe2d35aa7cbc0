// The desktop window: GTK 3 with a WebKitGTK web view showing the embedded
// interface, and the bridge that carries the page's command calls to the
// command worker and its answers back.

#include "shell/window.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "commands/pickers.hpp"
#include "lib/command_worker.hpp"
#include "lib/setup.hpp"
#include "lib/texts.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/opener.hpp"
#include "shell/paths.hpp"
#include "shell/pickers_gtk.hpp"
#include "shell/texts.hpp"
#include "util/version.hpp"

namespace fw::shell {

namespace {

constexpr const char* kScheme = "fenwara";
constexpr std::string_view kAppOrigin = "fenwara://app/";
constexpr std::size_t kContextStackBytes = std::size_t{8} * 1024 * 1024;
// The boot splash's background: the window and the web view show it from the
// first frame, before the page has painted anything.
constexpr const char* kSplashColour = "#f8fafc";
constexpr const char* kWindowCss = "window { background-color: #f8fafc; }";

// The page's language whatever the desktop's: dates, months and numbers in French.
constexpr const char* kPageLanguages[] = {"fr-FR", nullptr};
// Set (to anything) to have the window print the page's language and number
// form once it has loaded, for checking the window on a bare desktop.
constexpr const char* kReportLocaleVariable = "FENWARA_REPORT_PAGE_LOCALE";

// What the window is made from; fixed when the program is built.
struct WindowContext {
  std::string title = "Fenwara";
  int width = 1600;
  int height = 1020;
  bool maximized = true;
  std::string start_uri{kAppOrigin};
  std::string bridge_script;
  std::optional<std::string> icon_png;
};

Result<WindowContext> build_window_context() {
  WindowContext context;
  auto document = serve_asset("/index.html");
  if (!document || !document->content_type.starts_with("text/html")) {
    return fail("the interface's index.html is missing from the asset table");
  }
  context.bridge_script = bridge_script("");
  if (auto icon = serve_asset("/assets/logo/fenwara-icon.png"); icon && icon->content_type == "image/png") {
    context.icon_png = std::move(icon->body);
  }
  return context;
}

// Built on a thread of its own with an 8 MiB stack, joined at once.
WindowContext build_context_on_helper_thread() {
  struct Job {
    Result<WindowContext> result = fail("not built");
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread{};
  const int rc = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        try {
          job->result = build_window_context();
        } catch (const std::exception& e) {
          job->result = fail(e.what());
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (rc != 0) fatal_stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (!job.result) fatal_stop("The application context could not be built: " + job.result.error());
  return std::move(*job.result);
}

struct Shell {
  WindowContext context;
  WindowMode mode = WindowMode::Desktop;
  GtkWidget* window = nullptr;
  WebKitWebContext* web_context = nullptr;
  std::filesystem::path data_dir;
  // Made and used on the worker thread only.
  std::unique_ptr<AppState> state;
  std::unique_ptr<CommandWorker> worker;
  std::atomic<bool> closing{false};
};

bool is_app_uri(std::string_view uri) { return uri.starts_with(kAppOrigin); }

// ---- the embedded files --------------------------------------------------

void serve_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = is_app_uri(uri) ? serve_asset(path ? path : "/") : std::nullopt;
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Asset not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(asset->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- the bridge ------------------------------------------------------------

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
  CommandResult result = fail("no answer");
};

// Main thread: resolves the page's promise with the JSON text or rejects it
// with the error text.
gboolean deliver_reply(gpointer data) {
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  if (pending->result) {
    JSCValue* value = jsc_value_new_string(pending->js, pending->result->c_str());
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(pending->reply, pending->result.error().c_str());
  }
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->js);
  return G_SOURCE_REMOVE;
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    gchar* chars = jsc_value_to_string(value);
    text = chars;
    g_free(chars);
  }
  g_object_unref(value);
  return text;
}

// Main thread: a call {cmd, args} from the page, queued for the worker; the
// page's promise stays open until the answer comes back.
gboolean on_command_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  std::optional<std::string> name;
  std::optional<std::string> args;
  if (jsc_value_is_object(message)) {
    name = string_property(message, "cmd");
    args = string_property(message, "args");
  }
  if (!name || !args) {
    webkit_script_message_reply_return_error_message(reply, "Invalid command message");
    return TRUE;
  }
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
  shell->worker->submit(std::move(*name), std::move(*args), [pending](CommandResult result) {
    pending->result = std::move(result);
    g_main_context_invoke(nullptr, deliver_reply, pending);
  });
  return TRUE;
}

// ---- navigation ------------------------------------------------------------

// The page stays on the app's own scheme; web, mail and telephone addresses
// go to the desktop, and no other window opens.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const std::string_view uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (is_app_uri(uri) || uri == "about:blank" || uri == "about:srcdoc") {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      if (opener_allows_url(uri) && webkit_navigation_action_is_user_gesture(action)) {
        start_default_handler(uri);
      }
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- building the window ---------------------------------------------------

void print_page_locale(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    std::printf("Fenwara page locale: %s\n", error ? error->message : "?");
    if (error) g_error_free(error);
  } else {
    gchar* text = jsc_value_to_string(value);
    std::printf("Fenwara page locale: %s\n", text);
    g_free(text);
    g_object_unref(value);
  }
  std::fflush(stdout);
}

void report_page_locale(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  static constexpr const char* script =
      "JSON.stringify({language: navigator.language, lang: document.documentElement.lang,"
      " number: new Intl.NumberFormat().format(1234.5),"
      " month: new Date(2026, 11, 1).toLocaleDateString(undefined, {month: 'long', year: 'numeric'})})";
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, print_page_locale, nullptr);
}

void set_icon(GtkWindow* window, const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  const bool loaded =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr);
  if (GdkPixbuf* icon = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) gtk_window_set_icon(window, icon);
  g_object_unref(loader);
}

GtkWindow* main_window = nullptr;
std::thread::id gtk_thread;

// Set once the main loop runs: a start-up failure on another thread then has
// its message shown by the main loop.
std::atomic<bool> main_loop_running{false};

void run_fatal_dialog(const std::string& message) {
  GtkWidget* dialog =
      gtk_message_dialog_new(main_window, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, kCannotStartText);
  gtk_dialog_add_button(GTK_DIALOG(dialog), kCloseButtonText, GTK_RESPONSE_CLOSE);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kFatalTitle);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// The fatal start-up message in a dialog, before the process ends; GTK is
// only touched from the thread that initialised it, so another thread hands
// the message to the main loop and waits until the dialog is closed.
void show_fatal_dialog(const std::string& message) {
  if (std::this_thread::get_id() == gtk_thread) {
    run_fatal_dialog(message);
    return;
  }
  if (!main_loop_running) return;
  struct Shown {
    const std::string& message;
    std::mutex mutex;
    std::condition_variable closed;
    bool done = false;
  } shown{message, {}, {}, false};
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* shown = static_cast<Shown*>(data);
        run_fatal_dialog(shown->message);
        const std::lock_guard lock(shown->mutex);
        shown->done = true;
        shown->closed.notify_one();
        return G_SOURCE_REMOVE;
      },
      &shown);
  std::unique_lock lock(shown.mutex);
  shown.closed.wait(lock, [&] { return shown.done; });
}

// SIGINT and SIGTERM close the window as its close button does: the running
// command finishes, and the database is closed on the way out.
gboolean on_stop_signal(gpointer) {
  if (main_window) {
    gtk_widget_destroy(GTK_WIDGET(main_window));
  } else {
    gtk_main_quit();
  }
  return G_SOURCE_CONTINUE;
}

void paint_splash_background(GtkWidget* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kWindowCss, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// The configured size, shrunk to the work area of the monitor the window opens on
// (the primary one, else the one at the screen's origin, where an X server
// without a window manager puts it), so that a small screen shows all of it.
std::pair<int, int> fitted_size(const WindowContext& context) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {context.width, context.height};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor_at_point(display, 0, 0);
  if (!monitor) return {context.width, context.height};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  if (area.width <= 0 || area.height <= 0) return {context.width, context.height};
  return {std::min(context.width, area.width), std::min(context.height, area.height)};
}

GtkWidget* create_window(const WindowContext& context) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  paint_splash_background(window);
  main_window = GTK_WINDOW(window);
  gtk_window_set_title(GTK_WINDOW(window), context.title.c_str());
  const auto [width, height] = fitted_size(context);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  if (context.maximized) gtk_window_maximize(GTK_WINDOW(window));
  if (context.icon_png) set_icon(GTK_WINDOW(window), *context.icon_png);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     main_window = nullptr;
                     gtk_main_quit();
                   }),
                   nullptr);
  gtk_widget_show(window);
  return window;
}

WebKitWebContext* create_web_context(const Shell& shell) {
  // Page storage (the sidebar's keys among it) lives under the application data folder.
  const std::filesystem::path storage = shell.data_dir / "webview";
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", (storage / "data").c_str(), "base-cache-directory", (storage / "cache").c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_preferred_languages(web_context, kPageLanguages);
  webkit_web_context_register_uri_scheme(web_context, kScheme, serve_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  return web_context;
}

GtkWidget* create_web_view(Shell& shell, bool controlled_by_automation) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(shell.context.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "fenwara", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::fenwara", G_CALLBACK(on_command_message), &shell);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Forms, lists and 2D charts need no GPU compositing; entering it costs the
  // first frame 1.3-2 s on a software GL (a virtual display, a machine without
  // a GPU driver) and nothing paints until it is done.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // A driven window prints the page's console on standard output, where its tests read the errors.
  if (controlled_by_automation) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context, "user-content-manager", content,
                              "settings", settings, "is-controlled-by-automation", controlled_by_automation, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  GdkRGBA splash;
  if (gdk_rgba_parse(&splash, kSplashColour)) webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &splash);
  if (std::getenv(kReportLocaleVariable))
    g_signal_connect(view, "load-changed", G_CALLBACK(report_page_locale), nullptr);
  return view;
}

// Once the page has loaded, the day's backup runs on the worker, in turn with
// the page's calls.
void start_daily_backup(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* shell = static_cast<Shell*>(data);
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(start_daily_backup), data);
  shell->worker->post([shell] { run_daily_backup(*shell->state); });
}

// Puts the view in the window and loads the interface.
void show_web_view(Shell& shell, GtkWidget* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(start_daily_backup), &shell);
  gtk_container_add(GTK_CONTAINER(shell.window), view);
  gtk_widget_show(view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), shell.context.start_uri.c_str());
  gtk_widget_grab_focus(view);
}

// ---- automation (started with --automation only) ---------------------------

// "1.0.0" as the three numbers the WebDriver server compares.
std::array<guint64, 3> version_numbers(std::string_view version) {
  std::array<guint64, 3> numbers{};
  for (auto& number : numbers) {
    const auto dot = version.find('.');
    const std::string_view part = version.substr(0, dot);
    std::from_chars(part.data(), part.data() + part.size(), number);
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return numbers;
}

// The session's one browsing context: the window's web view, marked as driven.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (gtk_bin_get_child(GTK_BIN(shell->window))) return nullptr;  // one window, one view
  GtkWidget* view = create_web_view(*shell, true);
  // The driver's Close Window ends the program as closing the window would.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), shell->window);
  show_web_view(*shell, view);
  return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Fenwara");
  const auto [major, minor, micro] = version_numbers(kAppVersion);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

// The start-up hook, the first job of the worker: the page's calls queue
// behind it while WebKit starts its processes and loads the page.
void set_up_state(Shell& shell) {
  auto state = setup_app(platform_folders());
  if (!state) fatal_stop("Failed to setup app: error encountered during setup hook: " + state.error());
  shell.state = std::move(*state);
}

// The ready hook: the window first, then the start-up hook on the worker and,
// beside it, the page.
gboolean on_ready(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  main_loop_running = true;
  shell->window = create_window(shell->context);
  auto data_dir = app_data_dir();
  if (!data_dir) fatal_stop(data_dir_failed_text(data_dir.error()));
  shell->data_dir = *data_dir;

  shell->worker = std::make_unique<CommandWorker>(
      nullptr, [shell](const std::string& name, const std::string& args) -> CommandResult {
        // Calls still queued when the window closes are dropped.
        if (shell->closing) return fail(std::string(kWindowClosedText));
        return run_bridge_command(*shell->state, name, args);
      });
  shell->worker->post([shell] { set_up_state(*shell); });
  install_gtk_pickers();

  shell->web_context = create_web_context(*shell);
  if (shell->mode == WindowMode::Automation) {
    // The view comes when the WebDriver server opens its session.
    webkit_web_context_set_automation_allowed(shell->web_context, TRUE);
    g_signal_connect(shell->web_context, "automation-started", G_CALLBACK(on_automation_started), shell);
  } else {
    show_web_view(*shell, create_web_view(*shell, false));
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

int run_window(WindowMode mode) {
  // Text in the desktop's language, numbers always in C form.
  gtk_disable_setlocale();
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  if (!gtk_init_check(nullptr, nullptr)) {
    fatal_stop(start_failed_text("cannot open the display"));
  }
  gtk_thread = std::this_thread::get_id();
  set_fatal_message_hook(show_fatal_dialog);
  g_unix_signal_add(SIGINT, on_stop_signal, nullptr);
  g_unix_signal_add(SIGTERM, on_stop_signal, nullptr);

  Shell shell;
  shell.mode = mode;
  shell.context = build_context_on_helper_thread();
  g_idle_add(on_ready, &shell);
  gtk_main();

  // The window is gone: the command running now finishes, the rest is dropped.
  shell.closing = true;
  close_gtk_pickers();
  set_picker_backend({});
  shell.worker.reset();
  // Closing the last connection folds the database's log back into fenwara.db.
  shell.state.reset();
  if (shell.web_context) g_object_unref(shell.web_context);
  return 0;
}

}  // namespace fw::shell
