/* The floor under the wallet on SQLite: one thread runs transactions of one balance update and one
 * ledger insert, with prepared statements, in WAL mode with synchronous=FULL as tiravel-server opens
 * its database, and prints how many it commits a second. --per-commit N puts N of them in one commit,
 * each in a savepoint of its own, as the server's group commit does.
 *
 *   sqlite-loop [--db PATH] [--seconds N] [--per-commit N] [--accounts N]
 *
 * The file (default: sqlite-loop.db in the working directory) is made afresh; put it on the disk
 * whose speed you want to know. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Accepts DONE and ROW beside OK because sqlite3_step reports success with those two. Anything
   else prints the database's message and ends the program with 1. */
static void Check(sqlite3* db, int result, const char* what) {
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        fprintf(stderr, "sqlite-loop: %s: %s\n", what, sqlite3_errmsg(db));
        exit(1);
    }
}

static void Execute(sqlite3* db, const char* sql) {
    Check(db, sqlite3_exec(db, sql, NULL, NULL, NULL), sql);
}

/* The caller owns the statement and has to finalize it before the database is closed. */
static sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = NULL;
    Check(db, sqlite3_prepare_v2(db, sql, -1, &statement, NULL), sql);
    return statement;
}

/* For statements whose rows nobody needs. The reset makes the statement ready for its next use but
   keeps its bound values. */
static void Run(sqlite3* db, sqlite3_stmt* statement) {
    Check(db, sqlite3_step(statement), sqlite3_sql(statement));
    sqlite3_reset(statement);
}

/* Seconds on the monotonic clock, which setting the system time does not move; only differences
   mean anything. */
static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    const char* path = "sqlite-loop.db";
    int seconds = 10;
    int perCommit = 1;
    int accounts = 1000;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) {
            printf("usage: sqlite-loop [--db PATH] [--seconds N] [--per-commit N] [--accounts N]\n");
            return 0;
        }
        if (i + 1 == argc) {
            fprintf(stderr, "sqlite-loop: %s needs a value\n", argv[i]);
            return 2;
        }
        const char* value = argv[++i];
        if (strcmp(argv[i - 1], "--db") == 0) {
            path = value;
        } else if (strcmp(argv[i - 1], "--seconds") == 0) {
            seconds = atoi(value);
        } else if (strcmp(argv[i - 1], "--per-commit") == 0) {
            perCommit = atoi(value);
        } else if (strcmp(argv[i - 1], "--accounts") == 0) {
            accounts = atoi(value);
        } else {
            fprintf(stderr, "sqlite-loop: unknown option %s (see --help)\n", argv[i - 1]);
            return 2;
        }
    }
    /* atoi gives 0 for text that is no number, so that ends here too. It also keeps perCommit and
       accounts, both used as divisors below, from being zero. */
    if (seconds < 1 || perCommit < 1 || accounts < 1) {
        fprintf(stderr, "sqlite-loop: --seconds, --per-commit and --accounts are at least 1\n");
        return 2;
    }

    char sidecar[4096];
    /* The two side files go with the database, since a log left from an earlier run does not
       belong to the new file. A failed unlink is ignored, as the files are normally absent the
       first time. */
    unlink(path);
    snprintf(sidecar, sizeof sidecar, "%s-wal", path);
    unlink(sidecar);
    snprintf(sidecar, sizeof sidecar, "%s-shm", path);
    unlink(sidecar);

    sqlite3* db = NULL;
    if (sqlite3_open(path, &db) != SQLITE_OK) {
        fprintf(stderr, "sqlite-loop: cannot open %s\n", path);
        return 1;
    }
    Execute(db, "PRAGMA journal_mode=WAL");
    /* Each commit then waits for the log to be synced to disk, which is the cost being measured. */
    Execute(db, "PRAGMA synchronous=FULL");
    Execute(db, "CREATE TABLE balances (account INTEGER PRIMARY KEY, balance INTEGER NOT NULL)");
    Execute(db,
            "CREATE TABLE ledger (account INTEGER NOT NULL, seq INTEGER NOT NULL, delta INTEGER NOT NULL,"
            " balance INTEGER NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY (account, seq))");
    /* One transaction for all the rows, so filling the table does not pay for a sync per account. */
    Execute(db, "BEGIN");
    sqlite3_stmt* fill = Prepare(db, "INSERT INTO balances (account, balance) VALUES (?1, 2000)");
    for (int account = 0; account < accounts; ++account) {
        sqlite3_bind_int(fill, 1, account);
        Run(db, fill);
    }
    sqlite3_finalize(fill);
    Execute(db, "COMMIT");

    /* IMMEDIATE takes the write lock at the start and not at the first update. */
    sqlite3_stmt* begin = Prepare(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* commit = Prepare(db, "COMMIT");
    sqlite3_stmt* savepoint = Prepare(db, "SAVEPOINT one");
    sqlite3_stmt* release = Prepare(db, "RELEASE one");
    sqlite3_stmt* update =
        Prepare(db, "UPDATE balances SET balance = balance + ?2 WHERE account = ?1 RETURNING balance");
    sqlite3_stmt* insert = Prepare(
        db, "INSERT INTO ledger (account, seq, delta, balance, created_at) VALUES (?1, ?2, ?3, ?4, ?5)");
    /* The last ledger number of each account; starting from zero, the first row gets 1. */
    long long* seq = calloc((size_t)accounts, sizeof *seq);

    long long transactions = 0;
    const double start = Now();
    double elapsed = 0;
    /* The clock is read only between commits, so a batch is always finished, and elapsed includes
       the last one. */
    while ((elapsed = Now() - start) < seconds) {
        Run(db, begin);
        for (int i = 0; i < perCommit; ++i, ++transactions) {
            /* With 1,000 accounts, transaction 1,003 goes to account 3 with +300. It is that
               account's second, so seq is 2 and the balance goes from 2,300 to 2,600. */
            const int account = (int)(transactions % accounts);
            const int delta = (transactions & 1) ? 300 : -300;
            if (perCommit > 1) {
                Run(db, savepoint);
            }
            sqlite3_bind_int(update, 1, account);
            sqlite3_bind_int(update, 2, delta);
            /* Run() does not fit here: the new balance has to be read from the returned row before
               the reset discards it. */
            Check(db, sqlite3_step(update), "UPDATE");
            const long long balance = sqlite3_column_int64(update, 0);
            sqlite3_reset(update);
            sqlite3_bind_int(insert, 1, account);
            sqlite3_bind_int64(insert, 2, ++seq[account]);
            sqlite3_bind_int(insert, 3, delta);
            sqlite3_bind_int64(insert, 4, balance);
            sqlite3_bind_int64(insert, 5, (long long)time(NULL) * 1000);
            Run(db, insert);
            if (perCommit > 1) {
                Run(db, release);
            }
        }
        Run(db, commit);
    }
    printf("transactions:        %lld in %.2f s, %d per commit (WAL, synchronous=FULL)\n", transactions,
           elapsed, perCommit);
    printf("transactions/second: %.0f\n", (double)transactions / elapsed);
    /* 100,000 transactions in 10 s at 50 per commit are 10,000 transactions but only 200 commits a
       second. */
    printf("commits/second:      %.0f\n", (double)transactions / perCommit / elapsed);

    free(seq);
    /* sqlite3_close refuses to close a database that still has unfinalized statements. */
    sqlite3_stmt* statements[] = {begin, commit, savepoint, release, update, insert};
    for (size_t i = 0; i < sizeof statements / sizeof *statements; ++i) {
        sqlite3_finalize(statements[i]);
    }
    sqlite3_close(db);
    return 0;
}
