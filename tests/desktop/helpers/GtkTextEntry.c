/* A native GTK 3 window with a multi-line text entry, standing for another
 * application on a GNOME or KDE session (GDK_BACKEND=wayland).
 *
 *   kavra_gtk_text_entry OUTPUT_FILE [TITLE]
 *
 * Writes the entry's text to OUTPUT_FILE (replaced whole) after every change,
 * and prints "focus in" / "focus out" on standard output as the window gains
 * and loses the keyboard. Reads commands from standard input, one a line:
 *   copy TEXT   puts TEXT (with "\n" read as a line break) on the clipboard
 *   paste       reads the clipboard's text and prints "pasted " and the
 *               text in hexadecimal
 *   quit        ends the program
 * Ends when standard input closes. */
#include <gtk/gtk.h>

#include <stdio.h>
#include <string.h>

static const char *output_path;
static GtkTextBuffer *buffer;

static void write_output(const char *text) {
    GError *error = NULL;
    if (!g_file_set_contents(output_path, text, -1, &error)) {
        fprintf(stderr, "kavra_gtk_text_entry: %s\n", error->message);
        g_error_free(error);
    }
}

static void on_changed(GtkTextBuffer *changed, gpointer data) {
    (void)data;
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(changed, &start, &end);
    char *text = gtk_text_buffer_get_text(changed, &start, &end, FALSE);
    write_output(text);
    g_free(text);
}

static gboolean on_key(GtkWidget *widget, GdkEventKey *event, gpointer data) {
    (void)widget;
    (void)data;
    fprintf(stderr, "%lld key %s %x state %x\n", (long long)(g_get_monotonic_time() / 1000), event->type == GDK_KEY_PRESS ? "press" : "release", event->keyval, event->state);
    return FALSE;
}

static gboolean on_focus(GtkWidget *widget, GdkEventFocus *event, gpointer data) {
    (void)widget;
    (void)data;
    printf("focus %s\n", event->in ? "in" : "out");
    fflush(stdout);
    return FALSE;
}

static void on_text(GtkClipboard *clipboard, const char *text, gpointer data) {
    (void)clipboard;
    (void)data;
    printf("pasted ");
    for (const char *p = text ? text : ""; *p; ++p) printf("%02x", (unsigned char)*p);
    printf("\n");
    fflush(stdout);
}

/* "\n" in a command stands for a line break; "\\" for a backslash. */
static char *unescape(const char *text) {
    GString *out = g_string_new(NULL);
    for (const char *p = text; *p; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            g_string_append_c(out, '\n');
            ++p;
        } else if (p[0] == '\\' && p[1] == '\\') {
            g_string_append_c(out, '\\');
            ++p;
        } else {
            g_string_append_c(out, *p);
        }
    }
    return g_string_free(out, FALSE);
}

static gboolean on_input(GIOChannel *channel, GIOCondition condition, gpointer data) {
    (void)condition;
    (void)data;
    char *line = NULL;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, NULL, NULL);
    if (status == G_IO_STATUS_AGAIN) return TRUE;
    if (status != G_IO_STATUS_NORMAL) {
        gtk_main_quit();
        return FALSE;
    }
    g_strchomp(line);
    GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (strncmp(line, "copy ", 5) == 0) {
        char *text = unescape(line + 5);
        gtk_clipboard_set_text(clipboard, text, -1);
        g_free(text);
        printf("copied\n");
        fflush(stdout);
    } else if (strcmp(line, "paste") == 0) {
        gtk_clipboard_request_text(clipboard, on_text, NULL);
    } else if (strcmp(line, "quit") == 0) {
        gtk_main_quit();
    }
    g_free(line);
    return TRUE;
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        fprintf(stderr, "usage: kavra_gtk_text_entry OUTPUT_FILE [TITLE]\n");
        return 2;
    }
    output_path = argv[1];
    write_output("");
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), argc > 2 ? argv[2] : "GTK text entry");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
    GtkWidget *view = gtk_text_view_new();
    buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    g_signal_connect(buffer, "changed", G_CALLBACK(on_changed), NULL);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), NULL);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), NULL);
    g_signal_connect(window, "key-release-event", G_CALLBACK(on_key), NULL);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    GIOChannel *input = g_io_channel_unix_new(0);
    g_io_add_watch(input, G_IO_IN | G_IO_HUP | G_IO_ERR, on_input, NULL);
    printf("ready\n");
    fflush(stdout);
    gtk_main();
    g_io_channel_unref(input);
    return 0;
}
