#pragma once

#include <QString>

// Turns a register made by this build into one as an earlier build left it, for the tests of the
// migration and of the readings on a register whose migration could not run. The name is a
// register in the Data folder; "" is the configured one. A failure is a test failure.
class OlderRegister final {
public:
    OlderRegister() = delete;

    // The build before the value lists: no lists and none of their triggers, version 0; with its
    // indexes, the ones in value order that stood in for the lists.
    static void BeforeTheLists(const QString& databaseName, bool withItsIndexes);

    // The build before the schema version: the lists and the three triggers that count them,
    // nothing that counts out a replaced visit, version 0.
    static void BeforeTheSchemaVersion(const QString& databaseName = {});

    // The first schema version: every list and trigger, but a value counted out while its row of
    // a list is missing is lost; version 1.
    static void WithTheFirstSchemaVersion(const QString& databaseName = {});
};
