#pragma once

#include <QString>

#include <QtGlobal>
#include <exception>
#include <string>

namespace kavra {

// A failure of a history export or import that the stream itself detects.
// Its message is fixed English (never translated): what() and message() give
// it. Any thread.
class ClipboardStreamError : public std::exception {
public:
    enum class Code {
        unsupportedVersion,    // carries the version
        trailerCountMismatch,  // carries expected and actual
        unsupportedFormat,
        malformedRecord,
        missingHeader,
        missingTrailer,
        passwordRequired,
        missingEncryptionMetadata,
        invalidEncryptionMetadata,
        invalidEncryptedPayload,
    };

    explicit ClipboardStreamError(Code code);
    static ClipboardStreamError unsupportedVersion(qint64 version);
    static ClipboardStreamError trailerCountMismatch(qint64 expected, qint64 actual);

    Code code() const { return code_; }
    qint64 version() const { return first_; }
    qint64 expected() const { return first_; }
    qint64 actual() const { return second_; }

    QString message() const;
    const char* what() const noexcept override { return what_.c_str(); }

    friend bool operator==(const ClipboardStreamError& a, const ClipboardStreamError& b) {
        return a.code_ == b.code_ && a.first_ == b.first_ && a.second_ == b.second_;
    }

private:
    ClipboardStreamError(Code code, qint64 first, qint64 second);

    Code code_;
    qint64 first_ = 0;
    qint64 second_ = 0;
    std::string what_;
};

}  // namespace kavra
