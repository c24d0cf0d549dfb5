/*
 * Chooses the storage engine from the form of a URL and prepares what others may see: a masked URL
 * and the client's reply to a storage fault. One prefix test decides both which engine opens and
 * whether there is a password to mask, so the two agree on what counts as PostgreSQL.
 */
#include "server/Database.h"

#include <spdlog/spdlog.h>

#include <regex>
#include <stdexcept>

#include "server/PostgresDatabase.h"
#include "server/SqliteDatabase.h"

namespace tiravel::server {

namespace {

bool IsPostgresUrl(const std::string& url) {
    return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

}  // namespace

std::unique_ptr<SqlDatabase> OpenDatabase(const std::string& url, std::size_t connections) {
    if (url.empty()) {
        throw std::invalid_argument("the database URL is empty");
    }
    if (IsPostgresUrl(url)) {
        return std::make_unique<PostgresDatabase>(url, connections);
    }
    // "sqlite:" is seven characters long: "sqlite:data/a.db" opens "data/a.db", and a plain
    // "data/a.db" passes unchanged.
    const std::string path = url.starts_with("sqlite:") ? url.substr(7) : url;
    // A bare "sqlite:" gets past the first check but leaves no path.
    if (path.empty()) {
        throw std::invalid_argument("the SQLite database URL names no file");
    }
    return std::make_unique<SqliteDatabase>(path, connections);
}

std::string RedactDatabaseUrl(const std::string& url) {
    if (!IsPostgresUrl(url)) {
        return url;
    }
    static const std::regex userinfoPassword(R"(^(postgres(ql)?://[^:/@]*):[^@]*@)");
    static const std::regex queryPassword(R"(([?&]password=)[^&]*)");
    return std::regex_replace(std::regex_replace(url, userinfoPassword, "$1:***@"), queryPassword, "$1***");
}

ServiceError StorageUnavailable(std::string_view engine, StorageFault fault, std::string_view cause) {
    if (fault == StorageFault::DiskFull) {
        spdlog::error("{}: the disk holding the database is full ({})", engine, cause);
        return ServiceError(ErrorCode::StorageUnavailable, "the server's disk is full",
                            {{"reason", "diskFull"}});
    }
    spdlog::error("{}: the database is read-only ({})", engine, cause);
    return ServiceError(ErrorCode::StorageUnavailable, "the server's database is read-only",
                        {{"reason", "readOnly"}});
}

}  // namespace tiravel::server
