#pragma once

namespace vestamor {

class Dataset;

// The list under the entry editor: the entries saved under one operation batch (this run's),
// newest first, with the account's name and the amount split into `OutAmt` and `InAmt`.

// Gives `qrFinaEditHist` its statement and money columns; it stays closed.
void PrepareFinaEditHist(Dataset& qrFinaEditHist);
// Reads the entries of batch `operBatchNo` anew, standing on the first.
void OpenFinaEditHist(Dataset& qrFinaEditHist, int operBatchNo);
// Reads them again after a save or delete, keeping the row the list stood on where it can.
void ReopenFinaEditHist(Dataset& qrFinaEditHist, int operBatchNo);

}  // namespace vestamor
