#pragma once

#include <QString>

#include <exception>

namespace kavra {

// The description an error carries: the own text of a store, vault or
// history stream error, else what(); emptyFallback when what() is empty.
// For the log: a store error keeps its SQL and a file error its path. Any
// thread.
QString describeError(const std::exception& error, const QString& emptyFallback = QString());
// The same for any caught exception; "Unknown error" for one that is no
// std::exception. Any thread.
QString describeError(const std::exception_ptr& error);

// What the user is told of an error, in the display language: the history
// stream's and the vault's own messages as they are; the store's, the file
// system's and the JSON reader's in words without SQL, offsets or paths
// (describeError gives those, for the log). Any thread.
QString describeErrorForUser(const std::exception& error);

// The description a transfer's outcome message gives an error, as in
// "Import failed: " followed by it: describeErrorForUser. Any thread.
QString describeTransferError(const std::exception& error);

// How long a failure to write the history holds: for one write only, until
// the history is opened again (a damaged file: the store refuses every
// write), or until a write succeeds again (a full disk, a history file it
// may not write). Any thread.
enum class WriteFailureSpan { once, untilReopened, untilAWriteSucceeds };
WriteFailureSpan writeFailureSpan(const std::exception& error);

}  // namespace kavra
