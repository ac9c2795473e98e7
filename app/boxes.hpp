// The standard boxes: message box, input box and open dialog.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace Boxes {

// Shows `text` under `title` with one OK button, without parent and not
// modal; returns when the box has gone.
void message(const std::string& title, const std::string& text);

// One-line input box with `defaultText` in its entry. OK or Return gives the
// entry's text; Escape or the window's close gives nullopt (a cancel).
std::optional<std::string> input(const std::string& title, const std::string& message,
                                 const std::string& defaultText);

// Modal open dialog; returns the chosen full path (file-system encoding), or
// empty when cancelled. `defaultPath` ending in "/" is the starting folder,
// otherwise a preselected file. The dialog is off the screen on return;
// `chosen`, when given, hears the path before that, as soon as it is known.
std::string openFile(const std::string& title, const std::string& defaultPath,
                     const std::string& filterText, int filterIndex,
                     const std::function<void(const std::string& path)>& chosen = {});

}  // namespace Boxes
