#include <mutex>

#include <sqlite3.h>

#include "ScoreStore.h"

namespace soar::scores {

namespace {

class SqliteStore : public ScoreStore {
public:
    ~SqliteStore() override {
        sqlite3_finalize(upsert_);
        sqlite3_finalize(page_);
        sqlite3_close(db_);
    }

    bool Open(const std::string& file, std::string& error) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK)
            return Fail(error);
        sqlite3_busy_timeout(db_, 5000);
        // "reached" orders equal scores: a new best takes the next number.
        const char* schema =
            "PRAGMA journal_mode=WAL;"
            "PRAGMA synchronous=NORMAL;"
            "CREATE TABLE IF NOT EXISTS scores ("
            " game TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL, reached INTEGER NOT NULL,"
            " PRIMARY KEY (game, name));"
            "CREATE INDEX IF NOT EXISTS scores_rank ON scores (game, score DESC, reached);"
            // The next number comes from max(reached): an index keeps that a lookup, not a scan.
            "CREATE INDEX IF NOT EXISTS scores_reached ON scores (reached);";
        if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(error);
        const char* upsert =
            "INSERT INTO scores (game, name, score, reached)"
            " VALUES (?1, ?2, ?3, (SELECT coalesce(max(reached), 0) + 1 FROM scores))"
            " ON CONFLICT (game, name) DO UPDATE SET score = excluded.score, reached = excluded.reached"
            " WHERE excluded.score > scores.score";
        const char* page =
            "SELECT name, score FROM scores WHERE game = ?1 ORDER BY score DESC, reached ASC LIMIT ?2 OFFSET ?3";
        if (sqlite3_prepare_v2(db_, upsert, -1, &upsert_, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, page, -1, &page_, nullptr) != SQLITE_OK)
            return Fail(error);
        return true;
    }

    bool Submit(const std::string& game, const std::string& name, std::int32_t score, std::string& error) override {
        std::lock_guard lock(mutex_);
        sqlite3_reset(upsert_);
        sqlite3_bind_text(upsert_, 1, game.data(), static_cast<int>(game.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert_, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert_, 3, score);
        int rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        return rc == SQLITE_DONE || Fail(error);
    }

    std::optional<std::vector<Entry>> Page(const std::string& game, std::int64_t minRank, int count,
                                           std::string& error) override {
        std::lock_guard lock(mutex_);
        sqlite3_reset(page_);
        sqlite3_bind_text(page_, 1, game.data(), static_cast<int>(game.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(page_, 2, count);
        sqlite3_bind_int64(page_, 3, minRank - 1);
        std::vector<Entry> out;
        int rc;
        while ((rc = sqlite3_step(page_)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(page_, 0);
            out.push_back({text ? reinterpret_cast<const char*>(text) : "", sqlite3_column_int(page_, 1)});
        }
        sqlite3_reset(page_);
        if (rc != SQLITE_DONE) {
            Fail(error);
            return std::nullopt;
        }
        return out;
    }

private:
    bool Fail(std::string& error) {
        error = std::string("sqlite: ") + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* page_ = nullptr;
};

}  // namespace

std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& file, std::string& error) {
    auto store = std::make_unique<SqliteStore>();
    if (!store->Open(file, error)) return nullptr;
    return store;
}

}  // namespace soar::scores
