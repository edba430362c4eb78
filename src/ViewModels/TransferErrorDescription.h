#pragma once

#include <QString>

#include <exception>

namespace kavra {

// The description a transfer's outcome message gives an error, as in
// "Import failed: " followed by it. Any thread.
QString describeTransferError(const std::exception& error);

}  // namespace kavra
