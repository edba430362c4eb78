/*
 * Builds the errors of reading and writing an export stream and words their messages. The code
 * picks the sentence, and two numbers fill it in where it has room for them. The text is composed
 * once during construction and kept in what_.
 */
#include "Models/ClipboardStreamError.h"

namespace kavra {

// Codes without figures carry zeros, which their messages do not show.
ClipboardStreamError::ClipboardStreamError(Code code) : ClipboardStreamError(code, 0, 0) {}

// what_ is filled by message(), which reads the other three members, so the class has to declare
// them before what_: members are initialised in declaration order, whatever this list says.
ClipboardStreamError::ClipboardStreamError(Code code, qint64 first, qint64 second)
    : code_(code), first_(first), second_(second), what_(message().toStdString()) {}

ClipboardStreamError ClipboardStreamError::unsupportedVersion(qint64 version) {
    return ClipboardStreamError(Code::unsupportedVersion, version, 0);
}

ClipboardStreamError ClipboardStreamError::trailerCountMismatch(qint64 expected, qint64 actual) {
    return ClipboardStreamError(Code::trailerCountMismatch, expected, actual);
}

QString ClipboardStreamError::message() const {
    switch (code_) {
        case Code::unsupportedVersion: return QStringLiteral("Unsupported export version %1.").arg(first_);
        case Code::trailerCountMismatch:
            // With 10 expected and 9 found this reads "Export item count mismatch (expected 10,
            // got 9)."
            return QStringLiteral("Export item count mismatch (expected %1, got %2).").arg(first_).arg(second_);
        case Code::unsupportedFormat: return QStringLiteral("Unsupported export format.");
        case Code::malformedRecord: return QStringLiteral("Export file is malformed.");
        case Code::missingHeader: return QStringLiteral("Export file is missing header.");
        case Code::missingTrailer: return QStringLiteral("Export file is truncated (missing trailer).");
        case Code::passwordRequired: return QStringLiteral("Password is required for encrypted export/import.");
        case Code::missingEncryptionMetadata: return QStringLiteral("Encrypted export is missing encryption metadata.");
        case Code::invalidEncryptionMetadata: return QStringLiteral("Encrypted export metadata is invalid.");
        case Code::invalidEncryptedPayload: return QStringLiteral("Encrypted export payload is invalid.");
    }
    return QStringLiteral("Export file is malformed.");
}

}  // namespace kavra
