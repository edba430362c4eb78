#pragma once

#include "Models/ClipModels.h"
#include "ViewModels/Theme.h"
#include "Views/Components/Binding.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kavra {

class BusyIndicator;

// The one search box of the main window and the sidebar: magnifier, the
// query's line edit, a busy indicator while searching, a clear button while
// the query is not empty, the rich/plain toggle, and under the box the
// application suggestions while an "@app" term is typed.
//
// It owns no state: the query and the mode are the host's (bindings), the
// focus is the line edit's real focus, and the host pushes the loading and
// suggestion state with set…() whenever its controller changes them. In the
// rich language the query is coloured in the edit's own text while it does
// not have the focus. Main thread.
class SearchFieldWithModeView final : public QFrame {
    Q_OBJECT

public:
    struct Configuration {
        Binding<QString> query;
        Binding<SearchExperienceMode> mode;
        QString fieldIdentifier;
        std::optional<QString> clearButtonIdentifier;  // none: "ClearSearchButton"
        QString modeToggleIdentifier;
        std::optional<QString> loadingIndicatorIdentifier;  // none: "SearchLoadingIndicator"
        std::function<void()> onSubmit;                     // Return in the line edit
        std::function<void(int)> onSelectSuggestion;        // a suggestion row was clicked
        // Called by the toggle instead of writing `mode`, when given.
        std::function<void(SearchExperienceMode)> onModeSelection;
        // None: whether the launch arguments hold "--uitest-mode".
        std::optional<bool> uiTestMode;
    };

    explicit SearchFieldWithModeView(Configuration configuration, QWidget* parent = nullptr);

    // Re-reads the query and the mode from their bindings and redraws.
    void refresh();
    void setLoading(bool loading);
    // The suggestion rows, whether the list shows, and the highlighted row
    // (any index outside the list highlights none).
    void setSuggestions(const QList<SearchAppSuggestion>& suggestions, bool visible, qsizetype selectedIndex);

    QLineEdit* lineEdit() const { return edit_; }
    bool isFieldFocused() const;
    void focusField();
    // Whether the coloured query is drawn now (rich, not empty, not focused).
    bool isRichOverlayShown() const { return overlayShown_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString placeholder() const;
    void restyle();
    void fitFieldFont();
    void rebuildToggle();
    void rebuildSuggestionList();
    void updateOverlay();
    void updateMarkers();
    void clickMode(SearchExperienceMode value);
    QLabel* makeMarker(const QString& identifier, const QString& label);

    Configuration configuration_;
    bool uiTestMode_;
    bool loading_ = false;
    bool overlayShown_ = false;
    QList<SearchAppSuggestion> suggestions_;
    bool suggestionsVisible_ = false;
    qsizetype selectedSuggestion_ = 0;
    std::optional<SearchExperienceMode> drawnToggleMode_;
    std::optional<Theme> drawnToggleTheme_;

    QFrame* box_ = nullptr;
    QLabel* magnifier_ = nullptr;
    QLineEdit* edit_ = nullptr;
    BusyIndicator* loadingIndicator_ = nullptr;
    QToolButton* clearButton_ = nullptr;
    QFrame* toggle_ = nullptr;
    QPushButton* richButton_ = nullptr;
    QPushButton* plainButton_ = nullptr;
    QFrame* suggestionList_ = nullptr;
    QLabel* tokensMarker_ = nullptr;
    QLabel* overlayMarker_ = nullptr;
    QLabel* loadingMarker_ = nullptr;
};

}  // namespace kavra
