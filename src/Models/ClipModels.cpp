#include "Models/ClipModels.h"

namespace kavra {

std::optional<ClipKind> clipKindFromRaw(std::int64_t raw) {
    switch (raw) {
        case 0: return ClipKind::textOnly;
        case 1: return ClipKind::imageOnly;
        case 2: return ClipKind::textAndImage;
        default: return std::nullopt;
    }
}

std::optional<ClipEventType> clipEventTypeFromRaw(std::int64_t raw) {
    switch (raw) {
        case 0: return ClipEventType::copy;
        case 1: return ClipEventType::paste;
        default: return std::nullopt;
    }
}

std::optional<ClipSortMode> clipSortModeFromRaw(const QString& raw) {
    for (ClipSortMode mode : allClipSortModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

QString rawValue(ClipSortMode mode) {
    switch (mode) {
        case ClipSortMode::lastCopy: return QStringLiteral("lastCopy");
        case ClipSortMode::lastPaste: return QStringLiteral("lastPaste");
        case ClipSortMode::lastActivity: return QStringLiteral("lastActivity");
    }
    return {};
}

std::optional<ClipFilterMode> clipFilterModeFromRaw(const QString& raw) {
    for (ClipFilterMode mode : allClipFilterModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

QString rawValue(ClipFilterMode mode) {
    switch (mode) {
        case ClipFilterMode::all: return QStringLiteral("all");
        case ClipFilterMode::text: return QStringLiteral("text");
        case ClipFilterMode::images: return QStringLiteral("images");
    }
    return {};
}

std::optional<SearchExperienceMode> searchExperienceModeFromRaw(const QString& raw) {
    for (SearchExperienceMode mode : allSearchExperienceModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

QString rawValue(SearchExperienceMode mode) {
    switch (mode) {
        case SearchExperienceMode::rich: return QStringLiteral("rich");
        case SearchExperienceMode::plain: return QStringLiteral("plain");
    }
    return {};
}

}  // namespace kavra
