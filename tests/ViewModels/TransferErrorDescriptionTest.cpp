// What the user is told of a failure carries no SQL, parser offsets or
// paths; the log's description keeps them.
#include "ViewModels/TransferErrorDescription.h"

#include "Models/ClipboardStreamError.h"
#include "Models/JsonCoding.h"
#include "Services/Storage/ClipStoreError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <system_error>

using namespace kavra;

// Each row throws one error and checks the text for the user, a fragment the log must keep, and
// how long the write failure lasts. A full disk appears twice, once as a store error with status
// 13 and once as a filesystem error, and both must give the same user text and span.
TEST(TransferErrorDescription, TheUserReadsWhatHappenedAndTheLogKeepsTheDetail) {
    // The generic lambda keeps the error's concrete type, so the throw raises that type and not a
    // sliced std::exception. The functions under test can then tell the types apart through a base
    // reference.
    const auto throwing = [](auto error) { return std::function<void()>([error] { throw error; }); };
    const struct {
        const char* name;
        std::function<void()> raise;
        QString forUser;
        QString inLog;  // a part of the log's description
        // A full disk lasts until a write succeeds and a damaged file until it is reopened. The
        // other rows count once.
        WriteFailureSpan span;
    } cases[] = {
        {"commit on a full disk",
         throwing(ClipStoreError(
             ClipStoreErrorCode::execute,
             QStringLiteral("sqlite3_exec failed [status=13]: database or disk is full | SQL: COMMIT;"), 13)),
         QStringLiteral("The disk is full."), QStringLiteral(" | SQL: COMMIT;"), WriteFailureSpan::untilAWriteSucceeds},
        {"damaged file",
         throwing(ClipStoreError(ClipStoreErrorCode::historyDamaged,
                                 QStringLiteral("History damaged: step [status=11]: database disk image is malformed | "
                                                "SQL: SELECT 1;"),
                                 11)),
         QStringLiteral("The history file is damaged. Nothing more is saved until Kavra is quit and opened again."),
         QStringLiteral("History damaged: "), WriteFailureSpan::untilReopened},
        {"file opened elsewhere",
         throwing(ClipStoreError(ClipStoreErrorCode::openDatabase,
                                 QStringLiteral("Failed to open database at /home/someone/.local/share/kavra/db: x"))),
         QStringLiteral("The history file could not be opened."), QStringLiteral("/home/someone/"),
         WriteFailureSpan::once},
        {"blob file on a full disk",
         throwing(std::filesystem::filesystem_error("Failed to write blob file",
                                                    std::filesystem::path("/home/someone/blobs/a.png"),
                                                    std::make_error_code(std::errc::no_space_on_device))),
         QStringLiteral("The disk is full."), QStringLiteral("/home/someone/blobs/a.png"),
         WriteFailureSpan::untilAWriteSucceeds},
        {"a line that is no JSON",
         throwing(RecordDecodeError(QString(), QStringLiteral("invalid JSON at offset 17: unterminated string"))),
         QStringLiteral("Export file is malformed."), QStringLiteral("offset 17"), WriteFailureSpan::once},
        {"the stream's own message", throwing(ClipboardStreamError(ClipboardStreamError::Code::missingHeader)),
         QStringLiteral("Export file is missing header."), QStringLiteral("Export file is missing header."),
         WriteFailureSpan::once},
    };
    for (const auto& c : cases) {
        // Adds the row's name to any failure reported in this iteration.
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            // Reached only if raise returns normally. Without it, such a row would pass with
            // nothing checked.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& error) {
            EXPECT_EQ(describeErrorForUser(error), c.forUser);
            // Both functions must give the same user text for every row here, so a detail leaking
            // through either one is caught.
            EXPECT_EQ(describeTransferError(error), c.forUser);
            // Only a fragment is compared, and the whole description is printed when it is absent.
            EXPECT_TRUE(describeError(error).contains(c.inLog)) << describeError(error).toStdString();
            EXPECT_EQ(writeFailureSpan(error), c.span);
        }
    }
}
