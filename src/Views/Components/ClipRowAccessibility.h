#pragma once

#include "ViewModels/ClipRowConfiguration.h"

#include <QString>

#include <optional>

namespace kavra {

// What one history row tells assistive technology.
struct ClipRowAccessibleText {
    QString identifier{};  // the prefix, "_" and the event id: "HistoryRow_4711"
    QString label{};
    QString value{};
};

// The longest label or value a row reports, in UTF-16 units: a screen reader
// gets the start of an 8 MiB clip, not all of it.
inline constexpr qsizetype clipRowAccessibleTextLimit = 4096;

// The row's identifier, label and value; none when the configuration has no
// accessibility prefix (the row is then no element of its own). A locked
// sensitive row reports only its placeholder, and an empty value even in an
// automated run. Pure; main thread (localized texts).
std::optional<ClipRowAccessibleText> clipRowAccessibleText(const ClipRowConfiguration& configuration,
                                                           const ClipRowState& state);

// Makes every HistoryListView reachable through QAccessible: the list is a
// List whose children are its rows (ListItem, one per row of its model), and
// each row's children are its painted buttons (Button, with a press action
// that acts as a click on it). Identifiers are read as
// text(QAccessible::UserText). Installs the factory once; main thread.
void installHistoryListAccessibility();

}  // namespace kavra
