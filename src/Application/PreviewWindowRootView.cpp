/*
 * Keeps one content widget in step with a session's clip, the language and the theme. A change of
 * clip or language goes to reconcile, which compares identities and either rebuilds the content
 * through the factory or passes the new item to the existing widget. Theme changes take a separate
 * path and only restyle. The model and session are held weakly, so the slots check them before
 * use.
 */
#include "Application/PreviewWindowRootView.h"

#include "Application/PreviewWindowSession.h"
#include "Models/LanguageManager.h"
#include "Platform/SystemAppearance.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppPreferences.h"
#include "Views/Theming.h"

#include <QVBoxLayout>

namespace kavra {

PreviewWindowRootView::PreviewWindowRootView(AppModel& model, PreviewWindowSession& session, LanguageManager& languages,
                                             PreviewContentFactory factory, std::function<void()> onClose,
                                             QWidget* parent)
    : QWidget(parent),
      model_(&model),
      session_(&session),
      languages_(languages),
      factory_(std::move(factory)),
      onClose_(std::move(onClose)),
      appearance_(SystemAppearance::desktop()) {
    setObjectName(QStringLiteral("PreviewWindowRootView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The first content is built before the connections below exist, so the constructor builds it
    // exactly once.
    rebuild();
    connect(&session, &PreviewWindowSession::itemChanged, this, &PreviewWindowRootView::reconcile);
    connect(&languages, &LanguageManager::refreshTokenChanged, this, &PreviewWindowRootView::reconcile);
    connect(&model.preferences(), &AppPreferences::themeModeChanged, this, &PreviewWindowRootView::updateTheme);
    connect(appearance_.get(), &SystemAppearance::colorSchemeChanged, this, &PreviewWindowRootView::updateTheme);
}

PreviewWindowRootView::~PreviewWindowRootView() = default;

void PreviewWindowRootView::updateTheme() {
    if (!model_) return;
    applyTheme(this, model_->preferences().activeTheme(appearance_->colorScheme()),
               model_->preferences().preferredColorSchemeOverride());
}

// Event 42 at refresh token 3 gives "preview-window-42-3". Needs a live session, which reconcile
// checks before calling.
QString PreviewWindowRootView::currentIdentity() const {
    return QStringLiteral("preview-window-%1-%2").arg(session_->item().id).arg(languages_.refreshToken());
}

void PreviewWindowRootView::rebuild() {
    identity_ = currentIdentity();
    // The old widget is released later rather than at once, as its own signal may have led to this
    // rebuild.
    if (content_.widget) content_.widget->deleteLater();
    if (!model_) return;
    content_ = factory_(*model_, session_->item(), session_->origin(), onClose_);
    if (!content_.widget) return;
    // A dialog stand-in is a window of its own until it is embedded.
    content_.widget->setParent(this, Qt::Widget);
    layout()->addWidget(content_.widget);
    // setParent hides a widget, so it must be shown explicitly after being embedded.
    content_.widget->show();
    // The content was made before it had a themed parent.
    updateTheme();
}

void PreviewWindowRootView::reconcile() {
    if (!session_ || !model_) return;
    // The weak pointer is also null when the content was destroyed from elsewhere; the same
    // identity then still needs a rebuild.
    if (currentIdentity() != identity_ || !content_.widget) {
        rebuild();
        return;
    }
    if (content_.setItem) content_.setItem(session_->item());
}

}  // namespace kavra
