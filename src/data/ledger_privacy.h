#pragma once

#include <QString>
#include <QStringList>

namespace vestamor {

// The files of the ledger at `ledgerPath` that others than its owner can read or write: the
// ledger, its journal, its backups and the backup folder, and the copies a restore or a repair
// left beside it.
QStringList LedgerFilesOpenToOthers(const QString& ledgerPath);

// Makes those files the owner's alone (0600, the backup folder 0700). False, with the first file
// that could not be changed in `failure`, when one could not be.
bool MakeLedgerFilesPrivate(const QString& ledgerPath, QString* failure = nullptr);

}  // namespace vestamor
