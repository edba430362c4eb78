#pragma once

#include "Platform/TimerSource.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kavra {

// The model's two message channels: the lasting banner, set and cleared by
// the operations concerned, and the passing toast, which clears itself.
// Owned by AppModel; views that only show or close messages take this
// object alone. Main thread.
class AppMessages final : public QObject {
    Q_OBJECT
    // "" when absent.
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString transientErrorMessage READ transientErrorMessageText NOTIFY transientErrorMessageChanged)

public:
    explicit AppMessages(std::shared_ptr<TimerSource> timerSource, QObject* parent = nullptr);

    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    QString errorMessageText() const { return errorMessage_.value_or(QString()); }
    // The banner channel: every assignment announces, also of the same text.
    void setErrorMessage(std::optional<QString> message);
    // A banner for a state that lasts (copies that cannot be saved): the main
    // window keeps it instead of removing it after a while; the next
    // setErrorMessage replaces it.
    void setLastingErrorMessage(const QString& message);
    bool errorMessageIsLasting() const { return errorMessageIsLasting_; }

    const std::optional<QString>& transientErrorMessage() const { return transientErrorMessage_; }
    QString transientErrorMessageText() const { return transientErrorMessage_.value_or(QString()); }
    // A view closing the toast.
    void setTransientErrorMessage(std::optional<QString> message);
    // Shows finished text on the toast channel and clears it 5 s later unless
    // it was replaced or closed meanwhile; every call restarts the 5 s.
    void showTransientError(const QString& message);

signals:
    void errorMessageChanged();
    void transientErrorMessageChanged();

private:
    std::shared_ptr<TimerSource> timerSource_;
    std::optional<QString> errorMessage_;
    bool errorMessageIsLasting_ = false;
    std::optional<QString> transientErrorMessage_;
    TimerHandle transientErrorDismissTask_;
};

}  // namespace kavra
