#pragma once

#include <QString>

#include <functional>

namespace vestamor {

// A ledger whose files other users of this computer can read (made by an older version, or copied
// in from elsewhere) is offered once to be made its owner's alone. `ask` puts the question and
// answers whether to go ahead. Whatever the answer, the same ledger is not asked about again; a
// yes that could not be carried out is said. Returns what was told the user, empty when nothing.
QString OfferToMakeLedgerPrivate(const QString& ledgerPath, const std::function<bool(const QString& question)>& ask);

}  // namespace vestamor
