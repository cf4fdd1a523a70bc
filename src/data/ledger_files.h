#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vestamor {

// The files the engine and the program leave beside the ledger, and which of them may go.

// "<ledger>-journal": the engine's rollback journal of a write in progress. Left behind by a
// crash, it is "hot" and the next open copies its pages back into the ledger.
QString JournalPath(const QString& ledgerPath);

// Why a journal beside the ledger cannot be one of its own writes; empty when it may be (or when
// there is no journal). The engine plays a hot journal back into whatever file carries the
// ledger's name, so a journal left by a crash of another file (a ledger since replaced by a copy
// put there by hand) would overwrite pages of the copy and break it. A journal is taken as
// another file's only when it says so itself:
//  - it started from a larger file than the ledger is now (its header records the size the file
//    had when the write began, and this program never makes the ledger smaller), or
//  - its page size does not divide the ledger's size, or
//  - it holds the first page and that page's key salt (its first 16 bytes, stored unencrypted)
//    differs from the ledger's.
// A journal that cannot be read as one (empty, zeroed, no header) is left to the engine, which
// ignores it.
QString ForeignJournalReason(const QString& ledgerPath);

// Moves a journal that is not the ledger's own (ForeignJournalReason) aside to
// "<ledger>-journal.foreign-YYYYMMDD-HHMMSS", where it harms nothing and is still there to look
// at. Returns the new name, or empty when the journal stays (none, the ledger's own, or it could
// not be moved; `failure` then says why).
QString SetAsideForeignJournal(const QString& ledgerPath, QString* failure = nullptr);

// Removes a journal that has no ledger beside it, so that a new ledger made under that name does
// not inherit the pages of the lost one. True when one was removed.
bool RemoveOrphanJournal(const QString& ledgerPath);

// Removes the "<ledger>.new-<pid>-<hex>" files (and their journals) left by a first start that
// died while building the ledger: those of a process that no longer runs, and any older than a
// minute. Returns the names removed.
QStringList RemoveLeftoverBuilds(const QString& ledgerPath, const QDateTime& now = QDateTime::currentDateTime());

// Where --restore writes the checked copy before it takes the ledger's name:
// "<ledger>.restore-<pid>-<hex>".
QString RestoreStagingPath(const QString& ledgerPath);

// What lies beside a ledger that is missing and tells that it was there: a ledger kept aside by a
// restore ("<ledger>.before-restore-*"), a restore's copy that never took its name, and today's
// daily copy. The program makes no new empty ledger while any of these is there. Newest first.
QStringList TracesOfMissingLedger(const QString& ledgerPath, const QDate& today);

}  // namespace vestamor
