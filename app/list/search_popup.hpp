// The function list's search box: a small entry shown below the list while
// a name is being searched, as the toolkit's own type-ahead search shows
// one, but driven by the list, whose search goes straight to the rows that
// hold the text instead of trying every row from the first on each key.
// The keyboard focus stays in the list: the list hands its keys here.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

class SearchPopup {
 public:
  // What the box tells the list: the text after each change, a step to the
  // next (forward) or previous match, and its closing.
  struct Listener {
    std::function<void(const std::string& text)> typed;
    std::function<void(bool forward)> step;
    std::function<void()> closed;
  };

  // A box for the tree view `view`, shown below it; nothing is shown yet.
  SearchPopup(GtkWidget* view, Listener listener);
  ~SearchPopup();
  SearchPopup(const SearchPopup&) = delete;
  SearchPopup& operator=(const SearchPopup&) = delete;

  bool isOpen() const;
  // Shows the box with an empty text; nothing when it is open already.
  void open();
  // Hides the box and empties it; the listener hears of it.
  void close();

  // A key pressed in the list. While the box is open it takes every key:
  // Escape, Tab and Return close it, Up and Down (Ctrl+G, Shift+Ctrl+G)
  // step, the others edit the text. While it is closed it takes a key that
  // types a character (Space aside, which ticks), opening the box with it.
  // True when the key was taken.
  bool takeKey(GdkEventKey* event);

  // Seconds without a key after which an open box closes by itself.
  static constexpr guint kIdleSeconds = 5;

 private:
  void build();
  void place();
  void restartIdle();
  void forward(GdkEventKey* event);
  static void onChanged(GtkEditable* entry, gpointer self);
  static gboolean onIdle(gpointer self);

  GtkWidget* view_;
  Listener listener_;
  GtkWidget* window_ = nullptr;
  GtkWidget* entry_ = nullptr;
  guint idle_ = 0;
  bool closing_ = false;
};
