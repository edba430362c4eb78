#pragma once

#include "Models/ClipModels.h"
#include "ViewModels/PreviewPresenting.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kavra {

class AppModel;
class SystemAppearance;
class LanguageManager;
class PreviewWindowSession;

// The preview content a window hosts, and how a newer item of the same clip
// reaches it in place (so its tab and scroll state stay).
struct PreviewContent {
    QPointer<QWidget> widget;
    std::function<void(const ClipListItem&)> setItem;
};
// Builds the content of one clip; the root view takes the widget as a child.
using PreviewContentFactory = std::function<PreviewContent(
    AppModel& model, const ClipListItem& item, PreviewPresentationOrigin origin, std::function<void()> onClose)>;

// What the preview window hosts for one session: the content of the
// session's clip, built anew when its identity ("preview-window-<event id>-
// <refresh token>") changes, and handed a hydrated item in place otherwise.
// It draws in the model's theme and follows its changes. Main thread.
class PreviewWindowRootView final : public QWidget {
    Q_OBJECT

public:
    PreviewWindowRootView(AppModel& model, PreviewWindowSession& session, LanguageManager& languages,
                          PreviewContentFactory factory, std::function<void()> onClose, QWidget* parent = nullptr);
    ~PreviewWindowRootView() override;

    // The content widget in use (replaced when the identity changes).
    QWidget* content() const { return content_.widget; }
    QString identity() const { return identity_; }

private:
    QString currentIdentity() const;
    void rebuild();
    void reconcile();
    void updateTheme();

    QPointer<AppModel> model_;
    QPointer<PreviewWindowSession> session_;
    LanguageManager& languages_;
    PreviewContentFactory factory_;
    std::function<void()> onClose_;
    PreviewContent content_;
    QString identity_;
    std::shared_ptr<SystemAppearance> appearance_;
};

}  // namespace kavra
