#pragma once

#include <memory>
#include <string>

#include "server/SqlDatabase.h"

namespace tiravel::server {

// Opens the database a URL names: "postgresql://..." or "postgres://..." for PostgreSQL,
// "sqlite:PATH" or a plain path for SQLite. Throws std::invalid_argument for an empty URL.
std::unique_ptr<SqlDatabase> OpenDatabase(const std::string& url, std::size_t connections);

// The URL with any password replaced by "***", for logs.
std::string RedactDatabaseUrl(const std::string& url);

}  // namespace tiravel::server
