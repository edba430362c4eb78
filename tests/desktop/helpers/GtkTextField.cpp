// A native GTK 3 window with a multi-line text field, for the desktop lanes
// of compositors whose other applications are GTK windows (run it with
// GDK_BACKEND=wayland). Prints "focused" / "unfocused" as its window gains
// and loses the keyboard, and "text <hex>" with the field's whole text after
// each change (a paste into it, say). A line written to the named pipe given
// as its second argument asks:
//   copy <hex>   put the text on the clipboard as the window's own copy
//                ("copied" follows)
//   clear        empty the field
// Its app id is "kavra-gtk-text-field", or the first argument.
#include <gtk/gtk.h>

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

GtkWidget* view = nullptr;

std::string hex(const char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

void say(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void textChanged(GtkTextBuffer* buffer, gpointer) {
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    say("text " + hex(text, std::strlen(text)));
    g_free(text);
}

gboolean focusChanged(GtkWidget*, GdkEventFocus* event, gpointer) {
    say(event->in ? "focused" : "unfocused");
    return FALSE;
}

gboolean commandArrived(GIOChannel* channel, GIOCondition, gpointer) {
    gchar* line = nullptr;
    gsize length = 0;
    if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) return TRUE;
    std::string command(line, length);
    g_free(line);
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
    if (command.rfind("copy ", 0) == 0) {
        const std::string text = unhex(command.substr(5));
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(), static_cast<gint>(text.size()));
        say("copied");
    } else if (command == "clear") {
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "", 0);
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    const char* appId = argc > 1 ? argv[1] : "kavra-gtk-text-field";
    g_set_prgname(appId);
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Kavra GTK text field");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
    view = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "changed", G_CALLBACK(textChanged), nullptr);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(focusChanged), nullptr);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(focusChanged), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // Opened for writing too, so that no writer is no end of input.
    GIOChannel* input = argc > 2 ? g_io_channel_unix_new(open(argv[2], O_RDWR | O_CLOEXEC)) : nullptr;
    if (input) g_io_add_watch(input, G_IO_IN, commandArrived, nullptr);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    gtk_main();
    if (input) g_io_channel_unref(input);
    return 0;
}
