#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kavra {

// What the card draws; handed in again on every change of the migration.
struct MigrationProgressInputs {
    // Empty: "Migrating...".
    QString title = QString();
    // Empty: "Working...".
    QString detail = QString();
    // Fraction done, 0 to 1.
    double progress = 0;
    // Clips being moved; 0 hides the percentage line.
    qint64 total = 0;
    // The migration has ended (successfully or not): the button reads "Done".
    bool finished = false;
    // Oldest first; empty hides the log area.
    QStringList logs = QStringList();
};

// The migration window's progress face: title, status line, a 280-pixel bar,
// "N% of M clips", a 120-pixel log of bullet lines and the "Migrating..." /
// "Done" button, enabled once the migration has finished. The model's texts
// are shown as plain text. The log appends rows for new lines only and
// rebuilds them only when lines were dropped from its front. Drawn with the
// nearest theme (Theming). Object name "MigrationProgressCard". Main thread.
class MigrationProgressCard final : public QFrame {
    Q_OBJECT

public:
    // `onClose` runs when the enabled button is pressed; the owner may
    // withdraw the window from inside it (deleteLater, never delete).
    MigrationProgressCard(MigrationProgressInputs inputs, std::function<void()> onClose, QWidget* parent = nullptr);

    const MigrationProgressInputs& inputs() const { return inputs_; }
    void setInputs(MigrationProgressInputs inputs);

    // The percentage line as drawn ("45% of 4000 clips"), empty when hidden.
    QString percentageText() const;
    // The truncated percentage of `progress`.
    static int percentage(double progress);
    // Log rows made since construction (tests: lines already shown make none).
    int logRowsMade() const { return logRowsMade_; }
    QScrollArea* logArea() const { return logArea_; }
    QPushButton* closeButton() const { return button_; }

protected:
    bool event(QEvent* event) override;

private:
    void refresh();
    void refreshTexts();
    void syncLog();
    void restyle();

    MigrationProgressInputs inputs_;
    std::function<void()> onClose_;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* percentage_ = nullptr;
    QScrollArea* logArea_ = nullptr;
    QWidget* logContent_ = nullptr;
    QVBoxLayout* logRows_ = nullptr;
    QList<QLabel*> rows_;
    QStringList shownLogs_;
    int logRowsMade_ = 0;
    QPushButton* button_ = nullptr;
};

}  // namespace kavra
