#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kavra {

// A thread-safe in-memory cache that evicts its least recently used entries
// once the sum of their costs exceeds a limit, or their number a count limit. Every member may be called from
// any thread. Not copyable.
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class CostCache {
public:
    static constexpr std::size_t noLimit = static_cast<std::size_t>(-1);

    explicit CostCache(std::size_t totalCostLimit, std::size_t countLimit = noLimit)
        : limit_(totalCostLimit), countLimit_(countLimit) {}
    CostCache(const CostCache&) = delete;
    CostCache& operator=(const CostCache&) = delete;

    std::size_t totalCostLimit() const { return limit_; }
    std::size_t countLimit() const { return countLimit_; }

    // Stores value under key (replacing an older entry) as the most recently
    // used, then evicts from the least recently used end until the total cost
    // and the number of entries are within their limits. A value costing more than the whole limit is not
    // kept (an older entry under its key is removed), so that it cannot flush
    // every other entry.
    void insert(const Key& key, Value value, std::size_t cost) {
        std::lock_guard lock(mutex_);
        eraseLocked(key);
        if (cost > limit_ || countLimit_ == 0) return;
        order_.push_front(Entry{key, std::move(value), cost});
        index_.emplace(key, order_.begin());
        total_ += cost;
        while (total_ > limit_ || index_.size() > countLimit_) {
            const Key victim = order_.back().key;
            eraseLocked(victim);
        }
    }

    // The cached value, which becomes the most recently used; none when absent.
    std::optional<Value> value(const Key& key) {
        std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) return std::nullopt;
        order_.splice(order_.begin(), order_, found->second);
        return found->second->value;
    }

    void remove(const Key& key) {
        std::lock_guard lock(mutex_);
        eraseLocked(key);
    }

    void clear() {
        std::lock_guard lock(mutex_);
        index_.clear();
        order_.clear();
        total_ = 0;
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return index_.size();
    }

    std::size_t totalCost() const {
        std::lock_guard lock(mutex_);
        return total_;
    }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost;
    };

    void eraseLocked(const Key& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return;
        total_ -= found->second->cost;
        order_.erase(found->second);
        index_.erase(found);
    }

    const std::size_t limit_;
    const std::size_t countLimit_;
    mutable std::mutex mutex_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
    std::size_t total_ = 0;
};

}  // namespace kavra
