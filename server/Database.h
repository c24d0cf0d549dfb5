#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "server/ServiceError.h"
#include "server/SqlDatabase.h"

namespace tiravel::server {

// Opens the database a URL names: "postgresql://..." or "postgres://..." for PostgreSQL,
// "sqlite:PATH" or a plain path for SQLite. Throws std::invalid_argument for an empty URL.
std::unique_ptr<SqlDatabase> OpenDatabase(const std::string& url, std::size_t connections);

// The URL with any password replaced by "***", for logs.
std::string RedactDatabaseUrl(const std::string& url);

// Faults of the database's machine rather than of the server: the operator's to mend.
enum class StorageFault { DiskFull, ReadOnly };

// Logs the fault with the engine's own words (`cause`) and returns the StorageUnavailable reply that
// names it to the client, who can only try again later.
ServiceError StorageUnavailable(std::string_view engine, StorageFault fault, std::string_view cause);

}  // namespace tiravel::server
