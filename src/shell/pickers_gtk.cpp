/*
 * Lets a worker thread block on a file dialog that runs in the GTK main loop. The worker registers
 * a request in the pending set, queues the dialog on the main loop and sleeps until the response
 * handler answers. Shutdown sets a flag and answers what is still pending, so no registered worker
 * stays asleep. Where both locks are needed, pending_mutex is taken before the request's own.
 */
#include "shell/pickers_gtk.hpp"

#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "commands/pickers.hpp"

namespace fw::shell {

namespace {

class PickRequest {
 public:
  explicit PickRequest(PickerKind kind) : kind(kind) {}

  const PickerKind kind;

  // The first answer wins; later ones (a dialog closing after shutdown) are dropped.
  void answer(std::optional<std::string> path) {
    {
      std::lock_guard lock(mutex_);
      if (answered_) return;
      answered_ = true;
      path_ = std::move(path);
    }
    done_.notify_all();
  }

  // The predicate also covers an answer given before the wait begins. Call this without
  // pending_mutex, which close_gtk_pickers needs to give its answer.
  std::optional<std::string> wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return answered_; });
    return path_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool answered_ = false;
  std::optional<std::string> path_;
};

using RequestPtr = std::shared_ptr<PickRequest>;

std::mutex pending_mutex;
std::set<RequestPtr> pending;
bool closed = false;

// Each GLib callback owns a heap copy of the shared pointer, freed here, so a request outlives a
// worker that has already returned.
void free_request(gpointer data, GClosure* = nullptr) { delete static_cast<RequestPtr*>(data); }

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  const RequestPtr request = *static_cast<RequestPtr*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // Nothing for a location that is not a local file.
    if (gchar* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = filename;
      g_free(filename);
    }
  }
  request->answer(std::move(path));
  // Drops the reference taken at creation, which kept the dialog alive after show_dialog returned.
  g_object_unref(dialog);
}

// Main thread: the dialog with every option at its default, no parent window.
gboolean show_dialog(gpointer data) {
  const RequestPtr request = *static_cast<RequestPtr*>(data);
  {
    // Shutdown may have come between queueing and this call.
    std::lock_guard lock(pending_mutex);
    if (closed) {
      request->answer(std::nullopt);
      return G_SOURCE_REMOVE;
    }
  }
  const auto action =
      request->kind == PickerKind::File ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, nullptr, action, nullptr, nullptr);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), new RequestPtr(request), free_request,
                        GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

// Worker thread: asks the main loop for the dialog and waits for its answer.
std::optional<std::string> pick_with_dialog(PickerKind kind) {
  auto request = std::make_shared<PickRequest>(kind);
  {
    // Testing the flag and inserting under one lock means shutdown either finds this request or is
    // seen here.
    std::lock_guard lock(pending_mutex);
    if (closed) return std::nullopt;
    pending.insert(request);
  }
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, show_dialog, new RequestPtr(request),
                             [](gpointer data) { free_request(data); });
  auto path = request->wait();
  std::lock_guard lock(pending_mutex);
  pending.erase(request);
  return path;
}

}  // namespace

void install_gtk_pickers() { set_picker_backend(pick_with_dialog); }

void close_gtk_pickers() {
  std::lock_guard lock(pending_mutex);
  closed = true;
  // Woken workers need pending_mutex to erase their request, so the set cannot change during this
  // loop.
  for (const auto& request : pending) request->answer(std::nullopt);
}

}  // namespace fw::shell
