#pragma once

// A store to search: clips written with plain SQL (indexed for full text in
// plain storage, sealed in encrypted storage), and short ways to build plans
// and run the two search steps.

#include "Services/Search/SearchNormalization.h"
#include "Services/Search/SearchQuery.h"
#include "Services/Storage/HistoryFixture.h"

#include <vector>

namespace kavra::test {

struct ClipSpec {
    QString text;
    qint64 time = 0;
    std::optional<QString> appBundle = std::nullopt;
    std::optional<QString> appName = std::nullopt;
    qint64 type = 0;  // 0 copy, 1 paste
    bool hasImage = false;
};

class SearchTest : public HistoryTest {
protected:
    void useEncryptedStorage() { open(unlockedEncryptedVault(dir.filePath(QStringLiteral("legacy")))); }

    // One content with one event, as recording stores a copy.
    qint64 addClip(const ClipSpec& spec) {
        ContentSpec content;
        content.preview = spec.text.left(500);
        content.text = spec.text;
        content.hasImage = spec.hasImage;
        if (spec.hasImage) content.imageName = QStringLiteral("%1.png").arg(spec.time);
        const qint64 contentId = addContent(content);
        if (!vault->isEncryptedMode()) access->indexContentText(contentId, normalizeForSearch(spec.text));
        addEvent({contentId, spec.type, spec.time, spec.appBundle, spec.appName, std::nullopt});
        return contentId;
    }

    // Another event of a stored content; returns its event id.
    // Two overloads, not a defaulted optional<QString>: GCC 12 falsely warns
    // that moving an empty one reads uninitialized memory.
    qint64 addEventOf(qint64 contentId, qint64 time, qint64 type = 0) {
        return addEvent({contentId, type, time, std::nullopt, std::nullopt, std::nullopt});
    }
    qint64 addEventOf(qint64 contentId, qint64 time, qint64 type, const QString& appName) {
        return addEvent({contentId, type, time, std::nullopt, appName, std::nullopt});
    }

    static SearchQueryPlan rich(const QString& query) {
        return buildSearchQueryPlan(query, SearchExperienceMode::rich);
    }
    static SearchQueryPlan plain(const QString& query) {
        return buildSearchQueryPlan(query, SearchExperienceMode::plain);
    }

    SearchPreparedContext prepare(const SearchQueryPlan& plan, int limit = 960,
                                  ClipSortMode sort = ClipSortMode::lastActivity,
                                  ClipFilterMode filter = ClipFilterMode::all,
                                  const std::shared_ptr<SearchExecutionContext>& execution = nullptr) {
        return store->prepareSearchContext(plan, sort, filter, limit, execution);
    }

    // Every matching event id (after the cursor), newest first, read page after page.
    std::vector<qint64> allPages(const SearchQueryPlan& plan, const SearchPreparedContext& context, int limit,
                                 ClipSortMode sort = ClipSortMode::lastActivity,
                                 ClipFilterMode filter = ClipFilterMode::all,
                                 std::optional<SearchEventCursor> cursor = std::nullopt) {
        std::vector<qint64> ids;
        for (int guard = 0; guard < 100000; ++guard) {
            const SearchEventsPage page = store->searchEventsPage(plan, context, cursor, limit, sort, filter, nullptr);
            for (const ClipListItem& item : page.items) ids.push_back(item.id);
            if (!page.hasMore) break;
            if (page.items.isEmpty()) {
                ADD_FAILURE() << "a page with more to come holds no rows";
                break;
            }
            cursor = SearchEventCursor(page.items.last());
        }
        return ids;
    }

    static std::vector<qint64> eventIds(const QList<ClipListItem>& items) {
        std::vector<qint64> ids;
        for (const ClipListItem& item : items) ids.push_back(item.id);
        return ids;
    }
};

}  // namespace kavra::test
