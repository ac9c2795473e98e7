// The one file chooser behind the open and the save dialog: built from its
// settings, run modally, read, and taken off the screen.
#pragma once

#include "app/toolkit_owners.hpp"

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
  std::string currentName = {};              // a save dialog's suggested name, when not empty
  std::string filterText = {};               // as parseFilterText reads it
  int filterIndex = 0;                       // the filter current at opening
  // Hears the chosen name the moment the chooser has accepted it, before
  // the chooser is taken off the screen: work can start beside that.
  std::function<void(const std::string& name)> accepted = {};
  // Hears, as Return is pressed in the chooser's location entry, the file
  // the typed name names, when it is one: before the chooser has checked
  // the name, and so before it knows whether it will accept it. Work can
  // start on that guess, which `accepted` then confirms or not.
  std::function<void(const std::string& name)> likely = {};
};

struct Choice {
  std::string name;     // the first chosen file (file-system encoding); empty unless accepted
  int filterIndex = 0;  // the filter current when the chooser ended, 0 when none was
  // The chooser itself, with Teardown::WithChoice: off the screen, yet
  // still shown as far as the toolkit and its accessible tree know, until
  // it is destroyed with the choice or by a reset before.
  DestroyedWidgetPtr chooser = {};
};

enum class Teardown {
  // The chooser is destroyed and the windows it covered have repainted
  // when run returns.
  Now,
  // The chooser is only withdrawn from the screen when run returns, and
  // goes with the choice: destroying it takes several milliseconds, which
  // a caller whose work the user waits for can put after that work has
  // been painted. The windows it covered repaint with the caller's next
  // update. A caller that shows another window first destroys it before:
  // to a screen reader it is shown until then.
  WithChoice,
};

// A parentless chooser with the stock buttons "gtk-cancel" (GTK_RESPONSE_CANCEL)
// and `acceptStock` (GTK_RESPONSE_ACCEPT, the default response), one file at
// a time, no overwrite question, run with gtk_dialog_run. When the call
// returns the window manager has taken the chooser off the screen (within
// a bounded wait); the rest as `teardown` says.
Choice run(const Settings& settings, Teardown teardown = Teardown::Now);

}  // namespace FileChooser
