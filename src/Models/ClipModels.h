#pragma once

// The list vocabulary every layer exchanges about the history. Enumerations
// keep their stored raw values; parsing is exact and case-sensitive and gives
// std::nullopt for anything unlisted.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kavra {

enum class ClipKind : std::int64_t { textOnly = 0, imageOnly = 1, textAndImage = 2 };
std::optional<ClipKind> clipKindFromRaw(std::int64_t raw);
inline std::int64_t rawValue(ClipKind kind) { return static_cast<std::int64_t>(kind); }

enum class ClipEventType : std::int32_t { copy = 0, paste = 1 };
std::optional<ClipEventType> clipEventTypeFromRaw(std::int64_t raw);
inline std::int32_t rawValue(ClipEventType type) { return static_cast<std::int32_t>(type); }
inline constexpr std::array<ClipEventType, 2> allClipEventTypes{ClipEventType::copy, ClipEventType::paste};

enum class ClipSortMode { lastCopy, lastPaste, lastActivity };
std::optional<ClipSortMode> clipSortModeFromRaw(const QString& raw);
QString rawValue(ClipSortMode mode);
inline constexpr std::array<ClipSortMode, 3> allClipSortModes{ClipSortMode::lastCopy, ClipSortMode::lastPaste,
                                                               ClipSortMode::lastActivity};

enum class ClipFilterMode { all, text, images };
std::optional<ClipFilterMode> clipFilterModeFromRaw(const QString& raw);
QString rawValue(ClipFilterMode mode);
inline constexpr std::array<ClipFilterMode, 3> allClipFilterModes{ClipFilterMode::all, ClipFilterMode::text,
                                                                   ClipFilterMode::images};

enum class SearchExperienceMode { rich, plain };
std::optional<SearchExperienceMode> searchExperienceModeFromRaw(const QString& raw);
QString rawValue(SearchExperienceMode mode);
inline constexpr std::array<SearchExperienceMode, 2> allSearchExperienceModes{SearchExperienceMode::rich,
                                                                               SearchExperienceMode::plain};

}  // namespace kavra
