// The page's open and save dialogs, shown with GTK's native file chooser on
// the main thread and answered from its response signal.
#include <string>
#include <vector>

#include "base/paths.h"
#include "shells/desktop/shell.h"
#include "shells/shell_ipc.h"

namespace corvane::desktop {

namespace {

// What a dialog needs between being shown and being answered. show_dialog allocates it and
// on_response deletes it; `filters` holds one reference to each filter and stays empty for a
// folder chooser.
struct PendingDialog {
  std::string command;
  DialogOptions options;
  std::unique_ptr<Responder> responder;
  std::vector<GtkFileFilter*> filters;  // in the order of options.filters
};

// GTK's patterns are case-sensitive; "csv" must also find "DATA.CSV".
std::string any_case_pattern(const std::string& extension) {
  if (extension == "*" || extension.empty()) return "*";
  std::string pattern = "*.";
  for (unsigned char c : extension) {
    // Each ASCII letter becomes a pair, so "csv" gives "*.[cC][sS][vV]". Other bytes, including
    // those of UTF-8 sequences, are copied unchanged, and wildcard characters are bracketed so
    // that they stand for themselves.
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(g_ascii_tolower(c));
      pattern += static_cast<char>(g_ascii_toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

// The list and each name in it belong to the caller, so the names are copied before both are
// freed. An empty list gives an empty vector.
std::vector<std::string> take_file_names(GtkFileChooser* chooser) {
  std::vector<std::string> out;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* l = names; l; l = l->next) out.emplace_back(static_cast<char*>(l->data));
  g_slist_free_full(names, g_free);
  return out;
}

// Ends the dialog's life: answers the page, then frees everything show_dialog set up. Any response
// but ACCEPT counts as a cancel, which is still a successful answer, carrying no chosen path.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  const bool accepted = response == GTK_RESPONSE_ACCEPT;
  if (pending->command == kOpenDialogCommand) {
    const auto chosen = accepted ? take_file_names(chooser) : std::vector<std::string>{};
    pending->responder->answer(commands::CommandAnswer{true, encode_open_result(chosen, pending->options.multiple)});
  } else {
    std::optional<std::string> path;
    if (accepted) {
      const auto chosen = take_file_names(chooser);
      if (!chosen.empty()) {
        const DialogFilter* filter = nullptr;
        GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser);
        // The chooser returns only the GTK object, so its position in `filters` leads back to the
        // page's own filter. With no match the first filter is used, and with no filters at all
        // the pointer stays null.
        for (std::size_t i = 0; i < pending->filters.size(); ++i) {
          if (pending->filters[i] == selected) filter = &pending->options.filters[i];
        }
        if (!filter && !pending->options.filters.empty()) filter = &pending->options.filters.front();
        path = with_filter_extension(chosen.front(), filter);
      }
    }
    pending->responder->answer(commands::CommandAnswer{true, encode_save_result(path)});
  }
  // The answer has been sent by now; deleting the responder unanswered would report the request as
  // dropped.
  for (GtkFileFilter* f : pending->filters) g_object_unref(f);
  delete pending;
  g_object_unref(dialog);
}

// Returns as soon as the dialog is on screen; the answer comes later from on_response. Options
// that do not decode are answered at once as a failure, and no dialog appears.
void show_dialog(GtkWindow* parent, std::string_view name, std::string_view arguments_json,
                 std::unique_ptr<Responder> responder) {
  auto options = decode_dialog_options(name, arguments_json);
  if (!options) {
    responder->answer(commands::CommandAnswer{false, json_string(options.error())});
    return;
  }
  const bool save = name == kSaveDialogCommand;
  GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : options->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                     : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = options->title ? options->title->c_str() : nullptr;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

  // The options move in here, so from now on they are read through `opts`. The title pointer above
  // looks into the old object and has to be used before this line.
  auto* pending = new PendingDialog{std::string(name), std::move(*options), std::move(responder), {}};
  const DialogOptions& opts = pending->options;
  if (!save) gtk_file_chooser_set_select_multiple(chooser, opts.multiple ? TRUE : FALSE);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Choosing a folder takes no filters. A save ignores the directory flag, as it does when the
  // action is picked above.
  if (!opts.directory || save) {
    for (const DialogFilter& f : opts.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      // A new filter has a floating reference. Sinking it gives this code its own, so the pointer
      // remains valid for the comparison and the unref in on_response.
      g_object_ref_sink(filter);
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const std::string& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
      gtk_file_chooser_add_filter(chooser, filter);
      pending->filters.push_back(filter);
    }
  }
  if (opts.default_path && !opts.default_path->empty()) {
    const std::string& proposed = *opts.default_path;
    const auto folder = paths::parent(proposed);
    const auto file = paths::file_name(proposed);
    // A folder that does not exist is skipped, leaving the chooser where GTK starts it.
    if (folder && !folder->empty() && g_file_test(std::string(*folder).c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, std::string(*folder).c_str());
    }
    // A save proposes the file name even if its folder was missing. An open whose proposed path is
    // itself a folder starts inside it, replacing the parent set just before.
    if (save && file) {
      gtk_file_chooser_set_current_name(chooser, std::string(*file).c_str());
    } else if (!save && g_file_test(proposed.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, proposed.c_str());
    }
  }
  // From here `pending` belongs to the signal handler, which is connected before the dialog can be
  // shown and answered.
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

// Both commands share one handler, which tells them apart by the name it is passed. on_invoke
// refuses a shell command that has no entry here.
void register_dialogs(ShellBuilder& builder) {
  builder.shell_commands.emplace(std::string(kOpenDialogCommand), show_dialog);
  builder.shell_commands.emplace(std::string(kSaveDialogCommand), show_dialog);
}

}  // namespace corvane::desktop
