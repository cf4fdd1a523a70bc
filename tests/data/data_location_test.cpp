/*
 * Checks ChooseDataLocation against a table of cases. Each case fills a DataLocationFacts with an
 * optional command-line path, an optional setting and three flags about the program folder, while
 * the working, program and user-data folders stay fixed. The test then compares the chosen path
 * and place with the expected ones. Relative names are resolved against the working folder:
 * "../family.db" from /home/li/work gives /home/li/family.db.
 */
#include "data/data_location.h"

#include <QString>

#include <gtest/gtest.h>

using namespace vestamor;

namespace {

// An empty commandLine or setting means no name was given. ledgerBeside, folderWritable and
// installed map straight onto the three program-folder facts.
struct PlaceCase {
    const char* name;
    const char* commandLine;
    const char* setting;
    bool ledgerBeside;
    bool folderWritable;
    bool installed;
    const char* expectedPath;
    DataPlace expectedPlace;
};

// Gives gtest the case's name for parameter output instead of a dump of the struct's bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

// Only this path counts as an existing folder. So the "--data a folder" case gets the default file
// name appended, and every other named path is taken as a file.
bool OnlyDataIsAFolder(const QString& path) { return path == QStringLiteral("/home/li/ledgers"); }

class DataLocationChoice : public ::testing::TestWithParam<PlaceCase> {};

// Only the command line, the setting and the three flags vary per case; the folders and the folder
// check are the same for every row of the table.
TEST_P(DataLocationChoice, PicksTheFileByTheRules) {
    const PlaceCase& c = GetParam();
    DataLocationFacts facts;
    facts.commandLine = QString::fromUtf8(c.commandLine);
    facts.setting = QString::fromUtf8(c.setting);
    facts.workingFolder = QStringLiteral("/home/li/work");
    facts.programFolder = QStringLiteral("/media/usb/vestamor");
    facts.ledgerBesideProgram = c.ledgerBeside;
    facts.programFolderWritable = c.folderWritable;
    facts.programInstalled = c.installed;
    facts.userDataFolder = QStringLiteral("/home/li/.local/share/Vestamor");
    facts.isFolder = OnlyDataIsAFolder;
    const DataLocation chosen = ChooseDataLocation(facts);
    EXPECT_EQ(chosen.path, QString::fromUtf8(c.expectedPath));
    EXPECT_EQ(chosen.place, c.expectedPlace);
}

// The program folder and the user-data folder, each joined with the default file name that the
// expected paths use.
constexpr const char* kBeside = "/media/usb/vestamor/vestamor.db";
constexpr const char* kUser = "/home/li/.local/share/Vestamor/vestamor.db";

// The name generator returns "Case" plus the index, because gtest test names cannot hold the
// spaces and dashes in the case names. Those names appear only through PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataLocationChoice,
    ::testing::Values(
        // A portable copy: the ledger goes (or stays) beside the program.
        PlaceCase{"writable folder, no ledger yet", "", "", false, true, false, kBeside, DataPlace::BesideProgram},
        PlaceCase{"writable folder with ledger", "", "", true, true, false, kBeside, DataPlace::BesideProgram},
        // A read-only folder keeps a ledger that is already there (it then opens read-only)...
        PlaceCase{"read-only folder with ledger", "", "", true, false, false, kBeside, DataPlace::BesideProgram},
        // ...and otherwise the user's own folder takes the ledger.
        PlaceCase{"read-only folder, no ledger", "", "", false, false, false, kUser, DataPlace::UserData},
        // An installed program never writes into the system's folder, even as root.
        PlaceCase{"installed, folder writable (root)", "", "", false, true, true, kUser, DataPlace::UserData},
        PlaceCase{"installed with a ledger put beside it", "", "", true, true, true, kBeside, DataPlace::BesideProgram},
        // Named files win over both places; relative names belong to the working directory.
        PlaceCase{"--data absolute", "/srv/family.db", "", true, true, false, "/srv/family.db", DataPlace::CommandLine},
        PlaceCase{"--data relative", "../family.db", "", false, false, false, "/home/li/family.db",
                  DataPlace::CommandLine},
        PlaceCase{"--data a folder", "/home/li/ledgers", "", false, false, false, "/home/li/ledgers/vestamor.db",
                  DataPlace::CommandLine},
        PlaceCase{"VESTAMOR_DATA", "", "/srv/club.db", true, true, false, "/srv/club.db", DataPlace::Setting},
        PlaceCase{"VESTAMOR_DATA relative", "", "club.db", false, false, true, "/home/li/work/club.db",
                  DataPlace::Setting},
        PlaceCase{"--data wins over VESTAMOR_DATA", "/srv/family.db", "/srv/club.db", false, false, false,
                  "/srv/family.db", DataPlace::CommandLine}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
