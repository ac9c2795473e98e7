// The one file chooser behind the open and the save dialog: built from its
// settings, run modally, read, and taken off the screen.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace FileChooser {

struct Settings {
  std::string title = {};
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* acceptStock = GTK_STOCK_OPEN;  // the button that answers GTK_RESPONSE_ACCEPT
  std::string folder = {};                   // current folder at opening, when not empty
  std::string fileName = {};                 // preselected file, when not empty
  std::string filterText = {};               // as parseFilterText reads it
  int filterIndex = 0;                       // the filter current at opening
  // Hears the chosen name the moment the chooser has accepted it, before
  // the chooser is taken off the screen: work can start beside that.
  std::function<void(const std::string& name)> accepted = {};
};

struct Choice {
  std::string name;     // the first chosen file (file-system encoding); empty unless accepted
  int filterIndex = 0;  // the filter current when the chooser ended, 0 when none was
};

// A parentless chooser with the stock buttons "gtk-cancel" (GTK_RESPONSE_CANCEL)
// and `acceptStock` (GTK_RESPONSE_ACCEPT, the default response), one file at
// a time, no overwrite question, run with gtk_dialog_run. When the call
// returns the chooser is destroyed, the window manager has taken it off the
// screen (within a bounded wait) and the windows it covered have repainted.
Choice run(const Settings& settings);

}  // namespace FileChooser
