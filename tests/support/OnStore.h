#pragma once

#include "Services/Storage/ClipStoring.h"

#include <QThreadPool>

#include <optional>
#include <type_traits>
#include <utility>

namespace kavra::test {

// Runs `work(store)` on the global thread pool, as the model's own reads
// run, and returns its result: the store refuses calls from the GUI thread.
template <typename F>
auto onStore(ClipStoring& store, F work) {
    std::optional<std::invoke_result_t<F&, ClipStoring&>> result;
    QThreadPool::globalInstance()->start([&] { result.emplace(work(store)); });
    QThreadPool::globalInstance()->waitForDone();
    return std::move(*result);
}

}  // namespace kavra::test
