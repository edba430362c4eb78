#pragma once

#include "Models/ClipModels.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kavra {

class AppModel;

// The history as the command line reads it: the model's own store, vault
// lock and sensitive-content rule, the store read on the model's store
// work runners (never on the GUI thread), each answer handed back on the
// GUI thread. Main thread.
class HistoryCommands {
public:
    enum class Outcome { done, failed, vaultLocked };
    struct Answer {
        Outcome outcome = Outcome::done;
        QString message;  // why it failed
        QByteArray body;  // for standard output
    };
    using Completion = std::function<void(Answer)>;

    struct ListRequest {
        int limit = 100;
        QString search;  // the search field's language; empty: the newest clips
        bool json = false;
    };
    // --list is answered a page at a time by HistoryListing.

    // The answer while the history cannot be read: the vault is locked or
    // the store is not open; none when it can.
    static std::optional<Answer> refusal(const AppModel& model);
    // The clip's whole text as UTF-8; an image clip's PNG, but only when the
    // output is no terminal. A sensitive clip under the sensitive lock is
    // refused and the unlock asked for, as a copy in the windows does.
    static void print(AppModel& model, qint64 id, bool toTerminal, Completion completion);
    // Copies the clip back as a row's copy does.
    static void copy(AppModel& model, qint64 id, Completion completion);

    // One line of the list (its "\n" included): the ID, a tab, the text's
    // first line that is not blank, cut after 200 characters (graphemes),
    // with "\\", tab and CR written "\\\\", "\\t" and "\\r" and every other
    // character of isEscapedInList as "\\u" and four hex digits.
    static QByteArray formatLine(qint64 id, const QString& text);
    // Control characters (C0, DEL, C1) and the bidirectional embeddings,
    // overrides and isolates.
    static bool isEscapedInList(char32_t c);
    // The JSON list's preview: the text on one line, its first 100 characters
    // (graphemes, so never half of a surrogate pair).
    static QString previewText(const QString& text);
    // One clip of the JSON list, compact: its ID, kind, application, time
    // of its last copy, a preview of `text` and whether it is sensitive.
    static QByteArray formatJsonObject(const ClipListItem& item, const QString& text, bool sensitive);
    // What the list shows in place of a hidden sensitive clip's text.
    static QString sensitiveNotice();
    // "text", "image" or "file".
    static QString kindOf(const ClipListItem& item);
    // The text a row shows for the clip: its text, else its title.
    static QString shownText(const ClipListItem& item);

    static inline const QString lockedMessage = QStringLiteral("The vault is locked");
};

}  // namespace kavra
