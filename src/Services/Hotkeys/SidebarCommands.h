#pragma once

#include <QString>

namespace kavra {

// The sidebar command notifications, posted on the default notification
// centre with no object (except sidebarSelectItem, whose object is a
// QVariantMap {"index": int, "shift": bool, "command": bool}); each name's
// text is its identifier. The sidebar's views answer them.
namespace sidebarCommand {

inline const QString sidebarMoveSelectionUp = QStringLiteral("sidebarMoveSelectionUp");
inline const QString sidebarMoveSelectionDown = QStringLiteral("sidebarMoveSelectionDown");
inline const QString sidebarMoveSelectionUpShift = QStringLiteral("sidebarMoveSelectionUpShift");
inline const QString sidebarMoveSelectionDownShift = QStringLiteral("sidebarMoveSelectionDownShift");
inline const QString sidebarMoveSelectionUpCmd = QStringLiteral("sidebarMoveSelectionUpCmd");
inline const QString sidebarMoveSelectionDownCmd = QStringLiteral("sidebarMoveSelectionDownCmd");
inline const QString sidebarPasteSelected = QStringLiteral("sidebarPasteSelected");
inline const QString sidebarPasteSelectedPlainText = QStringLiteral("sidebarPasteSelectedPlainText");
inline const QString sidebarTogglePreview = QStringLiteral("sidebarTogglePreview");
inline const QString sidebarFocusSearch = QStringLiteral("sidebarFocusSearch");
inline const QString sidebarFocusSearchMoveToEnd = QStringLiteral("sidebarFocusSearchMoveToEnd");
inline const QString sidebarUnfocusSearch = QStringLiteral("sidebarUnfocusSearch");
inline const QString sidebarResetToNavigationMode = QStringLiteral("sidebarResetToNavigationMode");
inline const QString sidebarSelectAllSearchText = QStringLiteral("sidebarSelectAllSearchText");
inline const QString sidebarCancelSearchSelectionAdjustment = QStringLiteral("sidebarCancelSearchSelectionAdjustment");
inline const QString sidebarSelectItem = QStringLiteral("sidebarSelectItem");
inline const QString sidebarSyncSimulatedSelection = QStringLiteral("sidebarSyncSimulatedSelection");
inline const QString sidebarPreferredLayoutDidChange = QStringLiteral("sidebarPreferredLayoutDidChange");

}  // namespace sidebarCommand
}  // namespace kavra
