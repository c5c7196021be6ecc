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
            "SELECT pg_advisory_unlock(86420);";
        PGresult* r = PQexec(conn_, schema);
        bool ok = PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) return Fail(error);
        return Prepare(error);
    }

    bool Submit(const std::string& game, const std::string& name, std::int32_t score, std::string& error) override {
        std::lock_guard lock(mutex_);
        const std::string value = std::to_string(score);
        const char* params[] = {game.c_str(), name.c_str(), value.c_str()};
        PGresult* r = Exec("upsert", 3, params, error);
        if (!r) return false;
        PQclear(r);
        return true;
    }

    std::optional<std::vector<Entry>> Page(const std::string& game, std::int64_t minRank, int count,
                                           std::string& error) override {
        std::lock_guard lock(mutex_);
        const std::string limit = std::to_string(count), offset = std::to_string(minRank - 1);
        const char* params[] = {game.c_str(), limit.c_str(), offset.c_str()};
        PGresult* r = Exec("page", 3, params, error);
        if (!r) return std::nullopt;
        std::vector<Entry> out;
        for (int i = 0; i < PQntuples(r); ++i)
            out.push_back({PQgetvalue(r, i, 0), static_cast<std::int32_t>(std::stol(PQgetvalue(r, i, 1)))});
        PQclear(r);
        return out;
    }

private:
    bool Prepare(std::string& error) {
        const char* upsert =
            "INSERT INTO scores (game, name, score, reached) VALUES ($1, $2, $3::integer, nextval('scores_reached'))"
            " ON CONFLICT (game, name) DO UPDATE SET score = EXCLUDED.score, reached = EXCLUDED.reached"
            " WHERE EXCLUDED.score > scores.score";
        const char* page =
            "SELECT name, score FROM scores WHERE game = $1 ORDER BY score DESC, reached ASC"
            " LIMIT $2::integer OFFSET $3::bigint";
        for (auto [name, sql] : {std::pair{"upsert", upsert}, std::pair{"page", page}}) {
            PGresult* r = PQprepare(conn_, name, sql, 0, nullptr);
            bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) return Fail(error);
        }
        return true;
    }

    // Runs a prepared statement; after a lost connection, reconnects and tries once more.
    PGresult* Exec(const char* name, int n, const char* const* params, std::string& error) {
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
    if (!store->Open(conninfo, error)) return nullptr;
    return store;
}

}  // namespace soar::scores
