#pragma once

// Private to the store's files: the one definition of the list row, read by
// the history pages, single events, the history around an event and the
// search pages alike.

#include <string>

namespace kavra {

// Columns of the list row, in SELECT order.
enum ListColumn : int {
    eventIdColumn = 0,
    eventTypeColumn,
    eventTimeColumn,
    contentIdColumn,
    previewTextColumn,
    fullTextColumn,  // NULL in a light row
    hasImageColumn,
    hasFilesColumn,
    lastCopiedAtColumn,
    lastPastedAtColumn,
    lastActivityAtColumn,
    imagePathColumn,
    thumbnailPathColumn,
    appBundleColumn,
    appNameColumn,
    windowTitleColumn,
    appIconColumn,  // NULL in a light row
    isSensitiveColumn,
    listColumnCount,
};

// How much of a row is read: a light row leaves out the full text and the
// application icon, so that pages never read content_texts or app_icons.
enum class ListRowHydration { light, full };

// "SELECT <the columns> FROM events e JOIN contents c … LEFT JOIN
// content_images i …", then extraJoins (constant SQL only), with "\n"
// before each piece; the caller adds WHERE, ORDER BY and LIMIT. A full row
// also joins content_texts t and app_icons ai. Pure; any thread.
std::string listRowSelectSQL(ListRowHydration hydration, const char* extraJoins = "");

}  // namespace kavra
