#pragma once

#include <QString>

namespace vestamor {

// Where the ledger lives, in this order:
//  1. the file named on the command line (--data FILE);
//  2. the file named by the setting VESTAMOR_DATA;
//  3. "vestamor.db" beside the program, when one is already there or the program's folder may be
//     written, so a copy carried on a USB stick keeps its ledger with it; never beside a program
//     that runs from the folder it was installed to (/usr/bin), which belongs to the system even
//     for root;
//  4. "vestamor.db" in the user's data folder (e.g. ~/.local/share/Vestamor).
// A name that is a folder means "vestamor.db" in it; a relative name is taken from the working
// directory.
enum class DataPlace { CommandLine, Setting, BesideProgram, UserData };

struct DataLocation {
    QString path;  // absolute
    DataPlace place = DataPlace::BesideProgram;
};

// What the choice depends on, gathered from the running program or given by a test.
struct DataLocationFacts {
    QString commandLine;             // --data, as typed
    QString setting;                 // VESTAMOR_DATA
    QString workingFolder;
    QString programFolder;
    bool ledgerBesideProgram = false;
    bool programFolderWritable = false;
    bool programInstalled = false;   // runs from the folder it was installed to
    QString userDataFolder;
    // Names that turn out to be folders (a test fills this in; the running program asks the disk).
    bool (*isFolder)(const QString& path) = nullptr;
};

DataLocation ChooseDataLocation(const DataLocationFacts& facts);

// The facts of this run: `commandLine` is the value of --data (empty when not given).
DataLocationFacts CurrentDataLocationFacts(const QString& commandLine);

// ChooseDataLocation on the facts of this run.
DataLocation FindDataFile(const QString& commandLine = QString());

// Makes the folder of the user's data on the first start, so the ledger can be created there.
// Other places are never created: a misspelt --data folder must not appear out of nowhere.
bool PrepareDataFolder(const DataLocation& location, QString* failure = nullptr);

// How the place is told to the user, e.g. "用户数据文件夹".
QString DescribeDataPlace(DataPlace place);

}  // namespace vestamor
