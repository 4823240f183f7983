/*
 * Reports the text of a file dialog's name field while that field has the keyboard focus, read
 * from a thread other than the one running the dialog. When GTK 2 is already in the process, a
 * lookup is queued on GLib's idle queue and its answer comes back through a promise, waited for at
 * most one second. Otherwise FLTK's focused widget is read under FLTK's lock. Either way the
 * result is empty unless the focus is in the dialog with the given title.
 */
#include "file_dialog_field.h"

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <future>
#include <memory>

namespace e2e {
namespace {

// GTK is loaded by FLTK's native chooser at run time, so its functions are
// looked up the same way; GLib's idle queue is the one thread-safe way in,
// and runs the look on the thread that runs the dialog.
struct Gtk {
  // Laid out like GLib's GList node, so the list from gtk_window_list_toplevels can be walked
  // through next directly.
  struct List {
    void *data;
    List *next, *prev;
  };
  unsigned (*idleAdd)(int (*)(void *), void *);
  List *(*toplevels)();
  void (*freeList)(List *);
  const char *(*title)(void *);
  void *(*focus)(void *);
  const char *(*typeName)(void *);
  const char *(*entryText)(void *);

  // The lookup runs once, in a function-local static's initialisation. RTLD_NOLOAD gives a handle
  // only when the GTK 2 library is already loaded, so it is never loaded here; without it, or with
  // any symbol missing, the result is nullptr and the caller falls back to FLTK.
  static const Gtk *loaded() {
    static const Gtk gtk = [] {
      Gtk g{};
      void *lib = ::dlopen("libgtk-x11-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
      if (!lib)
        return g;
      g.idleAdd = reinterpret_cast<decltype(g.idleAdd)>(::dlsym(lib, "g_idle_add"));
      g.toplevels = reinterpret_cast<decltype(g.toplevels)>(::dlsym(lib, "gtk_window_list_toplevels"));
      g.freeList = reinterpret_cast<decltype(g.freeList)>(::dlsym(lib, "g_list_free"));
      g.title = reinterpret_cast<decltype(g.title)>(::dlsym(lib, "gtk_window_get_title"));
      g.focus = reinterpret_cast<decltype(g.focus)>(::dlsym(lib, "gtk_window_get_focus"));
      g.typeName = reinterpret_cast<decltype(g.typeName)>(::dlsym(lib, "g_type_name_from_instance"));
      g.entryText = reinterpret_cast<decltype(g.entryText)>(::dlsym(lib, "gtk_entry_get_text"));
      return g;
    }();
    return gtk.idleAdd && gtk.toplevels && gtk.freeList && gtk.title && gtk.focus && gtk.typeName && gtk.entryText
               ? &gtk
               : nullptr;
  }
};

struct GtkLook {
  const Gtk *gtk;
  std::string title;
  std::promise<std::optional<std::string>> seen;
};

// Runs on the dialog's thread.
int lookAtGtk(void *data) {
  // Takes back the request that focusedInGtk released, so it is freed here even after the waiting
  // side has stopped waiting.
  std::unique_ptr<GtkLook> look(static_cast<GtkLook *>(data));
  const Gtk &gtk = *look->gtk;
  std::optional<std::string> text;
  Gtk::List *windows = gtk.toplevels();
  for (Gtk::List *w = windows; w; w = w->next) {
    const char *title = gtk.title(w->data);
    // Only a toplevel with exactly the asked-for title is checked; if several match, the last one
    // whose focus is a file chooser entry gives the text.
    void *focused = title && look->title == title ? gtk.focus(w->data) : nullptr;
    if (focused && std::strcmp(gtk.typeName(focused), "GtkFileChooserEntry") == 0)
      text = gtk.entryText(focused);
  }
  gtk.freeList(windows);
  look->seen.set_value(text);
  return 0; // once
}

std::optional<std::string> focusedInGtk(const Gtk &gtk, const std::string &title) {
  auto look = std::make_unique<GtkLook>(GtkLook{&gtk, title, {}});
  auto seen = look->seen.get_future();
  gtk.idleAdd(lookAtGtk, look.release());
  // A dialog busy elsewhere answers later; its answer is then dropped.
  if (seen.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
    return std::nullopt;
  return seen.get();
}

std::optional<std::string> focusedInFltk(const std::string &title) {
  std::optional<std::string> text;
  // The widgets are read under FLTK's lock because the caller is not on the event loop's thread.
  Fl::lock();
  Fl_Widget *focused = Fl::focus();
  Fl_Window *window = focused ? focused->top_window() : nullptr;
  if (window && window->label() && title == window->label())
    if (auto *input = dynamic_cast<Fl_Input_ *>(focused))
      text = input->value();
  Fl::unlock();
  return text;
}

} // namespace

std::optional<std::string> focusedNameField(const std::string &title) {
  if (const Gtk *gtk = Gtk::loaded())
    return focusedInGtk(*gtk, title);
  return focusedInFltk(title);
}

} // namespace e2e
