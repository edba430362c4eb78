// What the user is told of a failure, apart from what the log keeps of it.
#include "ViewModels/TransferErrorDescription.h"

#include "Models/ClipboardStreamError.h"
#include "Models/JsonCoding.h"
#include "Models/LanguageManager.h"
#include "Models/SettingsExport.h"
#include "Services/Security/EncryptionError.h"
#include "Services/Storage/ClipStoreError.h"

#include <sqlite3.h>

#include <filesystem>
#include <new>
#include <system_error>

namespace kavra {
namespace {

// Works in two stages: the SQLite status is tried first because it names the cause more closely,
// and the store's own code decides only when no status case matched.
QString storeErrorForUser(const ClipStoreError& error) {
    // SQLite's extended result codes keep the primary code in the low byte, so the mask lets one
    // case cover a whole family: SQLITE_IOERR_READ is 266 (0x10A), and 0x10A & 0xff is 10,
    // SQLITE_IOERR.
    switch (error.sqliteStatus() & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return localized(QStringLiteral(
                "The history file is damaged. Nothing more is saved until Kavra is quit and opened again."));
        case SQLITE_FULL: return localized(QStringLiteral("The disk is full."));
        case SQLITE_IOERR: return localized(QStringLiteral("The history file could not be read or written."));
        case SQLITE_READONLY:
        case SQLITE_PERM: return localized(QStringLiteral("Kavra may not write to the history file."));
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return localized(QStringLiteral("The history file is in use by another program."));
        case SQLITE_CANTOPEN: return localized(QStringLiteral("The history file could not be opened."));
        // Any status not listed, zero among them, goes on to the store's code below.
        default: break;
    }
    switch (error.code()) {
        case ClipStoreErrorCode::stopped: return localized(QStringLiteral("It was stopped when Kavra quit."));
        case ClipStoreErrorCode::contentNotFound:
            return localized(QStringLiteral("The clip is no longer in the history."));
        case ClipStoreErrorCode::readOnlyDatabase:
            return localized(QStringLiteral("Kavra may not write to the history file."));
        case ClipStoreErrorCode::openDatabase:
            return localized(QStringLiteral("The history file could not be opened."));
        case ClipStoreErrorCode::unsupportedVersion:
            return localized(QStringLiteral("The history file was made by a newer version of Kavra."));
        case ClipStoreErrorCode::symbolicLink:
            return localized(QStringLiteral("The history file is a symbolic link, which Kavra does not open."));
        case ClipStoreErrorCode::historyDamaged:
            return localized(QStringLiteral("The history file could not be read or written."));
        // The one case that hands on the error's own text instead of a fixed sentence, so whatever
        // description() says here reaches the user.
        case ClipStoreErrorCode::searchTooLarge: return error.description();
        default: return localized(QStringLiteral("The history could not be read or saved."));
    }
}

// Leaves out error.what(), which may hold paths. Comparing the code with std::errc goes by
// portable condition, so a system-category ENOSPC matches no_space_on_device.
QString fileErrorForUser(const std::filesystem::filesystem_error& error) {
    const std::error_code code = error.code();
    if (code == std::errc::no_space_on_device) return localized(QStringLiteral("The disk is full."));
    if (code == std::errc::permission_denied || code == std::errc::read_only_file_system ||
        code == std::errc::operation_not_permitted)
        return localized(QStringLiteral("Kavra may not write to its history folder."));
    return localized(QStringLiteral("A file of the history could not be read or written."));
}

}  // namespace

// Picks the wording by the error's dynamic type, and the first cast that succeeds decides. Callers
// must pass the exception as caught by reference: a copy sliced to std::exception would fail every
// cast and end at the general text.
QString describeErrorForUser(const std::exception& error) {
    if (const auto* stream = dynamic_cast<const ClipboardStreamError*>(&error)) return stream->message();
    if (const auto* settings = dynamic_cast<const SettingsExportError*>(&error)) return settings->message();
    if (const auto* vault = dynamic_cast<const EncryptionError*>(&error)) return vault->errorDescription();
    if (const auto* store = dynamic_cast<const ClipStoreError*>(&error)) return storeErrorForUser(*store);
    if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        return fileErrorForUser(*file);
    // A line of the file that is no record of ours: where it failed is for the log.
    if (dynamic_cast<const RecordDecodeError*>(&error))
        return ClipboardStreamError(ClipboardStreamError::Code::malformedRecord).message();
    // Handled apart because what() of a bad_alloc is only the library's technical text.
    if (dynamic_cast<const std::bad_alloc*>(&error)) return localized(QStringLiteral("There was not enough memory."));
    // Types not named above show the text describeError finds for them, so an exception type whose
    // what() holds paths or SQL needs a branch of its own before this line.
    return describeError(error, QStringLiteral("Unknown error."));
}

QString describeTransferError(const std::exception& error) { return describeErrorForUser(error); }

// Classifies by the same masked SQLite status as storeErrorForUser, but never looks at the store's
// own code. A store error is settled inside the first block and does not reach the file check.
WriteFailureSpan writeFailureSpan(const std::exception& error) {
    if (const auto* store = dynamic_cast<const ClipStoreError*>(&error)) {
        switch (store->sqliteStatus() & 0xff) {
            case SQLITE_CORRUPT:
            // Damage does not pass with a later write, so these two statuses outlast even
            // untilAWriteSucceeds.
            case SQLITE_NOTADB: return WriteFailureSpan::untilReopened;
            case SQLITE_FULL:
            case SQLITE_IOERR:
            case SQLITE_READONLY:
            case SQLITE_PERM:
            case SQLITE_CANTOPEN: return WriteFailureSpan::untilAWriteSucceeds;
            // SQLITE_BUSY and SQLITE_LOCKED land here, since another connection's lock may be gone
            // by the next write; so does a store error whose status is zero.
            default: return WriteFailureSpan::once;
        }
    }
    // A full disk, missing permission, a read-only file system or an I/O error tends to last, so
    // it is treated like its SQLite counterpart above. Other file errors fall through to once.
    if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        const std::error_code code = file->code();
        if (code == std::errc::no_space_on_device || code == std::errc::permission_denied ||
            code == std::errc::read_only_file_system || code == std::errc::io_error)
            return WriteFailureSpan::untilAWriteSucceeds;
    }
    return WriteFailureSpan::once;
}

}  // namespace kavra
