#pragma once

#include <QString>

#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

namespace kavra {

// The store's in-memory cache of texts in search form, by content id, up to
// a total cost (the texts' UTF-8 byte counts). Beyond the limit it drops the
// entries of the lowest content ids first: a search reads texts newest first,
// so under recency eviction a scan of a history larger than the cache would
// evict each text just before the next scan needs it, while this keeps the
// newest texts and loses only the oldest. Every member may be called from
// any thread. Not copyable.
class NormalizedTextCache {
public:
    explicit NormalizedTextCache(std::size_t totalCostLimit) : limit_(totalCostLimit) {}
    NormalizedTextCache(const NormalizedTextCache&) = delete;
    NormalizedTextCache& operator=(const NormalizedTextCache&) = delete;

    std::size_t totalCostLimit() const { return limit_; }

    // Stores text under contentId (replacing an older entry), then drops the
    // lowest ids, the new entry included when it is the lowest, until the
    // total cost is within the limit.
    void insert(qint64 contentId, QString text, std::size_t cost) {
        std::lock_guard lock(mutex_);
        eraseLocked(contentId);
        if (cost > limit_) return;
        // An entry below every kept one that does not fit would be the first
        // dropped: a scan past the cache's reach meets one per older text.
        if (!ids_.empty() && contentId < *ids_.begin() && total_ + cost > limit_) return;
        entries_.emplace(contentId, Entry{std::move(text), cost});
        ids_.insert(contentId);
        total_ += cost;
        while (total_ > limit_) eraseLocked(*ids_.begin());
    }

    std::optional<QString> value(qint64 contentId) const {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(contentId);
        if (found == entries_.end()) return std::nullopt;
        return found->second.text;
    }

    bool contains(qint64 contentId) const {
        std::lock_guard lock(mutex_);
        return entries_.contains(contentId);
    }

    void remove(qint64 contentId) {
        std::lock_guard lock(mutex_);
        eraseLocked(contentId);
    }

    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        ids_.clear();
        total_ = 0;
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

    std::size_t totalCost() const {
        std::lock_guard lock(mutex_);
        return total_;
    }

private:
    struct Entry {
        QString text;
        std::size_t cost = 0;
    };

    void eraseLocked(qint64 contentId) {
        const auto found = entries_.find(contentId);
        if (found == entries_.end()) return;
        total_ -= found->second.cost;
        entries_.erase(found);
        ids_.erase(contentId);
    }

    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::unordered_map<qint64, Entry> entries_;
    std::set<qint64> ids_;  // ascending: the first is dropped first
    std::size_t total_ = 0;
};

}  // namespace kavra
