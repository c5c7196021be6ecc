/*
 * Keeps the score tables in PostgreSQL through libpq. OpenPostgresStore connects, creates the
 * schema and prepares four statements; after that each read and write goes through Exec, which
 * runs one of them by name and reconnects if the connection was lost. The four store calls share
 * one connection, so they hold a mutex from start to end. Exec's results go to Done or Rows, which
 * free them, and failures come back as false or nullopt with a text in error.
 */
#include <mutex>

#include <libpq-fe.h>

#include "ScoreStore.h"

namespace soar::scores {

namespace {

class PostgresStore : public ScoreStore {
public:
    ~PostgresStore() override {
        if (conn_) PQfinish(conn_);
    }

    // Must run before the store is shared: it takes no lock, and the other calls need the
    // connection and the statements made here.
    bool Open(const std::string& conninfo, std::string& error) {
        conn_ = PQconnectdb(conninfo.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) return Fail(error);
        // Several servers may start at once against one database: one of them creates the table.
        const char* schema =
            "SELECT pg_advisory_lock(86420);"
            "CREATE SEQUENCE IF NOT EXISTS scores_reached;"
            "CREATE TABLE IF NOT EXISTS scores ("
            " game TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL, reached BIGINT NOT NULL,"
            " PRIMARY KEY (game, name));"
            "CREATE INDEX IF NOT EXISTS scores_rank ON scores (game, score DESC, reached);"
            // A table made before runs were verified gains the mark; every row it holds is unverified.
            "ALTER TABLE scores ADD COLUMN IF NOT EXISTS verified BOOLEAN NOT NULL DEFAULT FALSE;"
            "CREATE TABLE IF NOT EXISTS daily ("
            " game TEXT NOT NULL, day TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL,"
            " reached BIGINT NOT NULL, PRIMARY KEY (game, day, name));"
            "CREATE INDEX IF NOT EXISTS daily_rank ON daily (game, day, score DESC, reached);"
            "SELECT pg_advisory_unlock(86420);";
        // PQexec takes all the statements in one string, stops at the first error and returns only
        // the last result. On success that is the row of pg_advisory_unlock, hence
        // PGRES_TUPLES_OK.
        PGresult* r = PQexec(conn_, schema);
        bool ok = PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) return Fail(error);
        return Prepare(error);
    }

    bool Submit(const std::string& game, const std::string& name, std::int32_t score, bool verified,
                std::string& error) override {
        std::lock_guard lock(mutex_);
        const std::string value = std::to_string(score);
        // The array holds bare pointers, so value and the arguments must outlive Exec.
        const char* params[] = {game.c_str(), name.c_str(), value.c_str(), verified ? "true" : "false"};
        return Done(Exec("upsert", 4, params, error));
    }

    std::optional<std::vector<Entry>> Page(const std::string& game, std::int64_t minRank, int count,
                                           std::string& error) override {
        std::lock_guard lock(mutex_);
        // Ranks start at 1 and offsets at 0: minRank 11 gives OFFSET 10. A minRank below 1 would
        // give a negative offset, which PostgreSQL refuses.
        const std::string limit = std::to_string(count), offset = std::to_string(minRank - 1);
        const char* params[] = {game.c_str(), limit.c_str(), offset.c_str()};
        return Rows(Exec("page", 3, params, error));
    }

    bool SubmitDaily(const std::string& game, const std::string& day, const std::string& name, std::int32_t score,
                     std::string& error) override {
        std::lock_guard lock(mutex_);
        const std::string value = std::to_string(score);
        const char* params[] = {game.c_str(), day.c_str(), name.c_str(), value.c_str()};
        return Done(Exec("daily_upsert", 4, params, error));
    }

    std::optional<std::vector<Entry>> DailyPage(const std::string& game, const std::string& day, std::int64_t minRank,
                                                int count, std::string& error) override {
        std::lock_guard lock(mutex_);
        const std::string limit = std::to_string(count), offset = std::to_string(minRank - 1);
        const char* params[] = {game.c_str(), day.c_str(), limit.c_str(), offset.c_str()};
        return Rows(Exec("daily_page", 4, params, error));
    }

private:
    // Null means Exec failed and has already filled error. An upsert that changes no row still
    // counts as done, so sending a lower score is no failure.
    static bool Done(PGresult* r) {
        if (!r) return false;
        PQclear(r);
        return true;
    }

    // Reads name, score and verified by position, so both page statements must select them in that
    // order. No rows gives an empty vector; nullopt is kept for failure.
    static std::optional<std::vector<Entry>> Rows(PGresult* r) {
        if (!r) return std::nullopt;
        std::vector<Entry> out;
        for (int i = 0; i < PQntuples(r); ++i)
            out.push_back({PQgetvalue(r, i, 0), static_cast<std::int32_t>(std::stol(PQgetvalue(r, i, 1))),
                           PQgetvalue(r, i, 2)[0] == 't'});
        PQclear(r);
        return out;
    }

    // Prepared statements live in the server session, so Exec calls this again after a reconnect.
    // In the first one, a verified 500 over an unverified 500 sets the mark and keeps reached; an
    // unverified 700 over a verified 500 replaces all three values and clears the mark; a lower
    // score changes nothing.
    bool Prepare(std::string& error) {
        // A verified score also marks an equal best verified; only a higher score takes a new place.
        const char* upsert =
            "INSERT INTO scores (game, name, score, reached, verified)"
            " VALUES ($1, $2, $3::integer, nextval('scores_reached'), $4::boolean)"
            " ON CONFLICT (game, name) DO UPDATE SET"
            " verified = CASE WHEN EXCLUDED.score > scores.score THEN EXCLUDED.verified ELSE TRUE END,"
            " reached = CASE WHEN EXCLUDED.score > scores.score THEN EXCLUDED.reached ELSE scores.reached END,"
            " score = EXCLUDED.score"
            " WHERE EXCLUDED.score > scores.score"
            " OR (EXCLUDED.score = scores.score AND EXCLUDED.verified AND NOT scores.verified)";
        const char* page =
            "SELECT name, score, verified FROM scores WHERE game = $1 ORDER BY score DESC, reached ASC"
            " LIMIT $2::integer OFFSET $3::bigint";
        const char* dailyUpsert =
            "INSERT INTO daily (game, day, name, score, reached)"
            " VALUES ($1, $2, $3, $4::integer, nextval('scores_reached'))"
            " ON CONFLICT (game, day, name) DO UPDATE SET score = EXCLUDED.score, reached = EXCLUDED.reached"
            " WHERE EXCLUDED.score > daily.score";
        // The daily table has no verified column; the constant TRUE gives Rows its third one.
        const char* dailyPage =
            "SELECT name, score, TRUE FROM daily WHERE game = $1 AND day = $2 ORDER BY score DESC, reached ASC"
            " LIMIT $3::integer OFFSET $4::bigint";
        for (auto [name, sql] : {std::pair{"upsert", upsert}, std::pair{"page", page},
                                 std::pair{"daily_upsert", dailyUpsert}, std::pair{"daily_page", dailyPage}}) {
            PGresult* r = PQprepare(conn_, name, sql, 0, nullptr);
            bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) return Fail(error);
        }
        return true;
    }

    // Runs a prepared statement; after a lost connection, reconnects and tries once more.
    PGresult* Exec(const char* name, int n, const char* const* params, std::string& error) {
        // Only a lost connection earns a second try; with the connection still up, the error is
        // reported at once. Repeating an upsert that had already been applied is harmless: the
        // score is then equal, and no row changes.
        for (int attempt = 0; attempt < 2; ++attempt) {
            PGresult* r = PQexecPrepared(conn_, name, n, params, nullptr, nullptr, 0);
            ExecStatusType s = PQresultStatus(r);
            if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return r;
            PQclear(r);
            if (PQstatus(conn_) == CONNECTION_OK || attempt == 1) break;
            PQreset(conn_);
            if (PQstatus(conn_) != CONNECTION_OK || !Prepare(error)) break;
        }
        Fail(error);
        return nullptr;
    }

    // Reads the latest error kept in conn_, so call it before any further libpq call. Returning
    // false lets callers return it directly.
    bool Fail(std::string& error) {
        std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        error = "postgres: " + message;
        return false;
    }

    std::mutex mutex_;
    PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& conninfo, std::string& error) {
    auto store = std::make_unique<PostgresStore>();
    // On failure the store is destroyed here, which closes the connection and so drops the
    // advisory lock if the schema stopped halfway.
    if (!store->Open(conninfo, error)) return nullptr;
    return store;
}

}  // namespace soar::scores
