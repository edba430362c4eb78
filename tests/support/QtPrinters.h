/*
 * Failed assertions show strings in quotes and byte arrays as hex, so bytes 0x0a 0xff print as
 * QByteArray(0aff).
 */
#pragma once

// Readable GoogleTest output for Qt values.

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must share the namespace
// of Qt's types.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& value, std::ostream* os) { *os << '"' << value.toStdString() << '"'; }
inline void PrintTo(const QByteArray& value, std::ostream* os) { *os << "QByteArray(" << value.toHex().toStdString() << ')'; }
QT_END_NAMESPACE
