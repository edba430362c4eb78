#pragma once

#include "Models/JsonCoding.h"
#include "Models/RawValues.h"

#include <QJsonValue>

#include <array>
#include <cstddef>

namespace kavra {

// The case of a closed enumeration whose raw value is the JSON string `value`
// exactly; anything else throws RecordDecodeError naming `keyPath`.
template <typename Enum, std::size_t N>
Enum decodeRawValue(const std::array<Enum, N>& allCases, const QJsonValue& value, const QString& keyPath) {
    if (!value.isString()) throw RecordDecodeError(keyPath, QStringLiteral("expected a string"));
    if (const auto decoded = enumFromRaw(allCases, value.toString())) return *decoded;
    throw RecordDecodeError(keyPath, QStringLiteral("unknown value: ") + value.toString());
}

}  // namespace kavra
