// The standard boxes: message box, input box and open dialog.
#pragma once

#include "app/file_chooser.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace Boxes {

// Shows `text` under `title` with one OK button, without parent and not
// modal; returns when the box has gone. The box is at most 600 pixels wide,
// and no wider than the screen: a text that would make it wider is wrapped
// (within a word too, when one word is that wide), any other keeps its lines.
void message(const std::string& title, const std::string& text);

// One-line input box with `defaultText` in its entry, its `message` fitted
// as a message box's text is. OK or Return gives the entry's text; Escape or
// the window's close gives nullopt (a cancel).
std::optional<std::string> input(const std::string& title, const std::string& message,
                                 const std::string& defaultText);

// Modal open dialog; returns the chosen full path (file-system encoding), or
// empty when cancelled. `defaultPath` ending in "/" is the starting folder,
// otherwise a preselected file. The dialog is off the screen on return;
// `chosen`, when given, hears the path before that, as soon as it is known.
std::string openFile(const std::string& title, const std::string& defaultPath,
                     const std::string& filterText, int filterIndex,
                     const std::function<void(const std::string& path)>& chosen = {});

// The same dialog, whose choice also holds the hidden dialog
// (FileChooser::Teardown::WithChoice): it is destroyed when the choice goes.
// `likely` hears the file a Return in the location entry names before the
// dialog has checked it (FileChooser::Settings::likely).
FileChooser::Choice openFileKeptHidden(const std::string& title, const std::string& defaultPath,
                                       const std::string& filterText, int filterIndex,
                                       const std::function<void(const std::string& path)>& chosen,
                                       const std::function<void(const std::string& path)>& likely);

}  // namespace Boxes
