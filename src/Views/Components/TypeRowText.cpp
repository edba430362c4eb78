#include "Views/Components/TypeRowText.h"

#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kavra {

QFont monospacedCaptionFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(textFont(TextStyle::caption).pointSizeF());
    return font;
}

QFont caption2Font() {
    QFont font = textFont(TextStyle::caption);
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    return font;
}

TypeRowHeader makeTypeRowHeader(QWidget* row, QObject* clicks, const QString& prefix, int position,
                                const QString& identifier, const QString& description) {
    auto* header = new QWidget(row);
    header->setObjectName(QStringLiteral("%1Header_%2").arg(prefix).arg(position));
    header->setCursor(Qt::PointingHandCursor);
    header->installEventFilter(clicks);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(8);
    auto* symbol = new QLabel(header);
    symbol->setFixedWidth(20);
    symbol->setAlignment(Qt::AlignCenter);
    line->addWidget(symbol);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    QLabel* typeId = plainTextLabel(header, monospacedCaptionFont());
    typeId->setObjectName(prefix + QStringLiteral("Identifier"));
    typeId->setText(identifier);
    typeId->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(typeId);
    QLabel* about = plainTextLabel(header, caption2Font());
    about->setObjectName(prefix + QStringLiteral("Description"));
    about->setText(description);
    about->setVisible(!description.isEmpty());
    names->addWidget(about);
    line->addLayout(names, 1);
    return {.widget = header, .line = line, .symbol = symbol, .identifier = typeId, .description = about};
}

}  // namespace kavra
