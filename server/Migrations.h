#pragma once

#include "server/SqlDatabase.h"

namespace tiravel::server {

// The schema, as numbered steps that each run once per database, in order, each in its own
// transaction. Released steps are never edited: a change of schema is a new step at the end.
class Migrations {
  public:
    // Brings the database to the latest version; concurrent servers on one database wait for each other.
    static void Apply(SqlDatabase& database);
    static int LatestVersion();
    static int CurrentVersion(SqlDatabase& database);
};

}  // namespace tiravel::server
