/*
 * Finds, reads and drives the parts of a GTK file chooser on behalf of tests. The button queries
 * walk the dialog's action area afresh at each call, so they show its state at that moment. For an
 * acceptance, watchAccept is called first and hooks handlers that write into the caller's
 * AcceptSeen; acceptTypedName then has typeName settle the name and sends a key or a click. The
 * input helpers only send events, so the dialog's response comes from the main loop.
 */
#include "support/chooser.hpp"

#include "support/gui_helpers.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace gui {

// Takes the first match, hidden or not, and returns null when no child answers with that response.
GtkWidget* acceptButton(GtkWidget* dialog) {
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(dialog)->action_area));
  for (GList* it = children; it && !found; it = it->next)
    if (gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), GTK_WIDGET(it->data)) ==
        GTK_RESPONSE_ACCEPT)
      found = GTK_WIDGET(it->data);
  // Only the list's nodes are freed; the widgets still belong to the dialog.
  g_list_free(children);
  return found;
}

namespace {

std::vector<GtkWidget*> shownButtons(GtkWidget* dialog) {
  std::vector<GtkWidget*> buttons;
  GList* children = gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(dialog)->action_area));
  for (GList* it = children; it; it = it->next)
    if (GTK_IS_BUTTON(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data)))
      buttons.push_back(GTK_WIDGET(it->data));
  g_list_free(children);
  // The container lists its children in packing order, which can differ from the order on screen.
  // The x positions decide instead, so the dialog must have been laid out: a button at x 200 comes
  // before one at 290.
  std::sort(buttons.begin(), buttons.end(),
            [](GtkWidget* a, GtkWidget* b) { return a->allocation.x < b->allocation.x; });
  return buttons;
}

}  // namespace

std::vector<std::pair<std::string, gint>> actionButtons(GtkWidget* dialog) {
  std::vector<std::pair<std::string, gint>> buttons;
  for (GtkWidget* button : shownButtons(dialog))
    buttons.emplace_back(gtk_button_get_label(GTK_BUTTON(button)),
                         gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), button));
  return buttons;
}

gint defaultResponse(GtkWidget* dialog) {
  for (GtkWidget* button : shownButtons(dialog))
    if (gtk_widget_has_default(button))
      return gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), button);
  return GTK_RESPONSE_NONE;
}

void expectOpenDialog(GtkWidget* dialog) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
  EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
  EXPECT_FALSE(gtk_window_get_transient_for(GTK_WINDOW(dialog)));
  using Button = std::pair<std::string, gint>;
  // The whole vector is compared, so an extra button or a swapped order fails too. The outer
  // parentheses keep the commas within the braces from splitting the macro's arguments.
  EXPECT_EQ(actionButtons(dialog), (std::vector<Button>{{GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL},
                                                        {GTK_STOCK_OPEN, GTK_RESPONSE_ACCEPT}}));
  EXPECT_EQ(defaultResponse(dialog), GTK_RESPONSE_ACCEPT);
}

std::vector<GtkFileFilter*> filtersOf(GtkFileChooser* chooser) {
  std::vector<GtkFileFilter*> filters;
  GSList* list = gtk_file_chooser_list_filters(chooser);
  for (GSList* it = list; it; it = it->next) filters.push_back(GTK_FILE_FILTER(it->data));
  // The filters stay the chooser's own; the returned pointers hold no reference.
  g_slist_free(list);
  return filters;
}

bool filterShows(GtkFileFilter* filter, const std::string& name) {
  GtkFileFilterInfo info = {};
  // A filter skips rules that need a field not named here, such as a MIME type. No file has to
  // exist: "a.so" is offered as "/x/a.so" with the display name "a.so".
  info.contains = GtkFileFilterFlags(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_FILENAME);
  std::string path = "/x/" + name;
  info.filename = path.c_str();
  info.display_name = name.c_str();
  return gtk_file_filter_filter(filter, &info);
}

std::string currentFolder(GtkFileChooser* chooser) {
  gchar* folder = gtk_file_chooser_get_current_folder(chooser);
  std::string result = folder ? folder : "";
  g_free(folder);
  return result;
}

namespace {

void onClicked(GtkButton*, gpointer seen) { ++static_cast<AcceptSeen*>(seen)->clicks; }

void afterActivate(GtkButton* button, gpointer data) {
  auto* seen = static_cast<AcceptSeen*>(data);
  ++seen->activations;
  // Once set, the flag stays set, even if a later activation leaves nothing pending.
  if (button->activate_timeout != 0 || button->button_down ||
      gtk_grab_get_current() == GTK_WIDGET(button))
    seen->leftPending = true;
}

// Connected after every other handler: a response that the chooser stops
// while it checks a typed name never gets here.
void onResponse(GtkDialog*, gint response, gpointer seen) {
  static_cast<AcceptSeen*>(seen)->responses.push_back(response);
}

// The chooser's visible text entry: the file name of a save dialog, the
// location of an open dialog once shown.
GtkWidget* shownEntry(GtkWidget* root) {
  // Mapped, not merely visible: an entry inside a hidden parent can still carry the visible flag.
  if (GTK_IS_ENTRY(root)) return gtk_widget_get_mapped(root) ? root : nullptr;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* it = children; it && !found; it = it->next) found = shownEntry(GTK_WIDGET(it->data));
  g_list_free(children);
  return found;
}

}  // namespace

void watchAccept(GtkWidget* dialog, AcceptSeen* seen) {
  GtkWidget* button = acceptButton(dialog);
  g_signal_connect(button, "clicked", G_CALLBACK(onClicked), seen);
  // Connected after the others, so that it sees the state in which the button's own activation
  // code left it.
  g_signal_connect_after(button, "activate", G_CALLBACK(afterActivate), seen);
  g_signal_connect_after(dialog, "response", G_CALLBACK(onResponse), seen);
}

void typeName(GtkWidget* dialog, const std::string& name) {
  // Ctrl+L shows the open chooser's location entry (and would hide it again).
  if (!shownEntry(dialog)) pressKey(dialog, GDK_l, GDK_CONTROL_MASK);
  // A chooser still settling into its folder clears the entry, or makes
  // a new one, when it gets there: the name is typed again until it stays.
  GtkWidget* entry = nullptr;
  for (int tries = 0; tries < 20; ++tries) {
    ASSERT_TRUE(waitUntil([&] { return (entry = shownEntry(dialog)) != nullptr; }))
        << "the chooser shows no entry";
    gtk_widget_grab_focus(entry);
    gtk_entry_set_text(GTK_ENTRY(entry), name.c_str());
    gtk_editable_set_position(GTK_EDITABLE(entry), -1);
    // The result is not needed: if events still keep coming after a second, the checks below
    // decide whether to type again.
    waitUntil([] { return !gtk_events_pending(); }, 1000);
    // The entry is looked up anew because the chooser may have replaced it. The pointers are
    // compared first, so the text of a replaced entry is never read.
    GtkWidget* shown = shownEntry(dialog);
    if (shown == entry && gtk_entry_get_text(GTK_ENTRY(entry)) == name &&
        gtk_widget_has_focus(entry))
      break;
  }
}

void acceptTypedName(GtkWidget* dialog, const std::string& name, AcceptBy how) {
  typeName(dialog, name);
  // A failed assertion in typeName leaves only that function, so it has to be checked for here
  // before any input is sent.
  if (testing::Test::HasFatalFailure()) return;
  if (how == AcceptBy::Return) {
    // Return depends on the focus that typeName left in the entry.
    pressKey(dialog, GDK_Return);
  } else {
    GtkWidget* button = acceptButton(dialog);
    // Coordinates are relative to the button's own event window, so half its size is its centre:
    // 80 by 30 gives (40, 15).
    click(GTK_BUTTON(button)->event_window, button->allocation.width / 2,
          button->allocation.height / 2);
  }
}

}  // namespace gui
