#pragma once

#include <QString>

#include <exception>

namespace kavra {

// The description an error carries: the own text of a store, vault or
// history stream error, else what(); emptyFallback when what() is empty.
// Any thread.
QString describeError(const std::exception& error, const QString& emptyFallback = QString());
// The same for any caught exception; "Unknown error" for one that is no
// std::exception. Any thread.
QString describeError(const std::exception_ptr& error);

// The description a transfer's outcome message gives an error, as in
// "Import failed: " followed by it. Any thread.
QString describeTransferError(const std::exception& error);

}  // namespace kavra
