/*
 * Keeps the best score per name in two SQLite tables, one all-time and one per day, through four
 * statements prepared once at opening. Open must succeed before the other calls: it sets up the
 * connection, brings the schema up to date in one transaction and then prepares the statements. A
 * submission or page request locks the mutex, resets and binds its statement, then hands it to
 * Step for writes or Rows for reads. Ties are ordered by a growing number taken inside the insert,
 * so clocks play no part.
 */
#include <mutex>

#include <sqlite3.h>

#include "ScoreStore.h"

namespace soar::scores {

namespace {

// A verified score also marks an equal best verified; only a higher score takes a new place.
constexpr const char* kUpsert =
    "INSERT INTO scores (game, name, score, reached, verified)"
    " VALUES (?1, ?2, ?3, (SELECT coalesce(max(reached), 0) + 1 FROM scores), ?4)"
    " ON CONFLICT (game, name) DO UPDATE SET"
    " verified = CASE WHEN excluded.score > scores.score THEN excluded.verified ELSE 1 END,"
    " reached = CASE WHEN excluded.score > scores.score THEN excluded.reached ELSE scores.reached END,"
    " score = excluded.score"
    " WHERE excluded.score > scores.score"
    " OR (excluded.score = scores.score AND excluded.verified AND NOT scores.verified)";
constexpr const char* kPage =
    "SELECT name, score, verified FROM scores WHERE game = ?1 ORDER BY score DESC, reached ASC LIMIT ?2 OFFSET ?3";
// An equal score fails the WHERE and leaves the row alone, so the name keeps its earlier place. A
// 300 after a stored 300 changes nothing; a 301 replaces the score and takes the next number.
constexpr const char* kDailyUpsert =
    "INSERT INTO daily (game, day, name, score, reached)"
    " VALUES (?1, ?2, ?3, ?4, (SELECT coalesce(max(reached), 0) + 1 FROM daily))"
    " ON CONFLICT (game, day, name) DO UPDATE SET score = excluded.score, reached = excluded.reached"
    " WHERE excluded.score > daily.score";
// The constant 1 stands where kPage has the verified column, so Rows can read both results alike;
// the daily table has no such column.
constexpr const char* kDailyPage =
    "SELECT name, score, 1 FROM daily WHERE game = ?1 AND day = ?2 ORDER BY score DESC, reached ASC"
    " LIMIT ?3 OFFSET ?4";

class SqliteStore : public ScoreStore {
public:
    ~SqliteStore() override {
        // Statements must be finalized first, since sqlite3_close refuses a connection that still
        // has some. Null pointers are harmless to both calls, so this also cleans up after an Open
        // that stopped halfway.
        for (sqlite3_stmt* s : {upsert_, page_, dailyUpsert_, dailyPage_}) sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    bool Open(const std::string& file, std::string& error) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK)
            return Fail(error);
        sqlite3_busy_timeout(db_, 5000);
        if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return Fail(error);
        // "reached" orders equal scores: a new best takes the next number. One transaction, so that two
        // servers starting on an older file do not both add the column.
        const char* schema =
            "BEGIN IMMEDIATE;"
            "CREATE TABLE IF NOT EXISTS scores ("
            " game TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL, reached INTEGER NOT NULL,"
            " verified INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (game, name));"
            "CREATE INDEX IF NOT EXISTS scores_rank ON scores (game, score DESC, reached);"
            // The next number comes from max(reached): an index keeps that a lookup, not a scan.
            "CREATE INDEX IF NOT EXISTS scores_reached ON scores (reached);"
            "CREATE TABLE IF NOT EXISTS daily ("
            " game TEXT NOT NULL, day TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL,"
            " reached INTEGER NOT NULL, PRIMARY KEY (game, day, name));"
            "CREATE INDEX IF NOT EXISTS daily_rank ON daily (game, day, score DESC, reached);"
            "CREATE INDEX IF NOT EXISTS daily_reached ON daily (reached);";
        if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) return Rollback(error);
        // A table made before runs were verified lacks the mark: every row it holds is unverified.
        bool marked = false;
        if (sqlite3_exec(
                db_, "SELECT 1 FROM pragma_table_info('scores') WHERE name = 'verified'",
                [](void* found, int, char**, char**) {
                    *static_cast<bool*>(found) = true;
                    return 0;
                },
                &marked, nullptr) != SQLITE_OK)
            return Rollback(error);
        if (!marked && sqlite3_exec(db_, "ALTER TABLE scores ADD COLUMN verified INTEGER NOT NULL DEFAULT 0", nullptr,
                                    nullptr, nullptr) != SQLITE_OK)
            return Rollback(error);
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return Rollback(error);
        // Prepared after the commit because kUpsert and kPage name the verified column, which an
        // older file gains just above. If one fails, the destructor finalizes those already made.
        for (auto [sql, stmt] : {std::pair{kUpsert, &upsert_}, std::pair{kPage, &page_},
                                 std::pair{kDailyUpsert, &dailyUpsert_}, std::pair{kDailyPage, &dailyPage_}})
            if (sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr) != SQLITE_OK) return Fail(error);
        return true;
    }

    bool Submit(const std::string& game, const std::string& name, std::int32_t score, bool verified,
                std::string& error) override {
        // The lock covers reset, binding and stepping together: the statement is shared, and
        // SQLite's own mutex guards single calls, so two threads could otherwise mix their values.
        std::lock_guard lock(mutex_);
        sqlite3_reset(upsert_);
        Bind(upsert_, 1, game);
        Bind(upsert_, 2, name);
        sqlite3_bind_int(upsert_, 3, score);
        sqlite3_bind_int(upsert_, 4, verified ? 1 : 0);
        // A score that does not beat the best still ends in SQLITE_DONE, so true means the store
        // worked, not that a row changed.
        return Step(upsert_, error);
    }

    std::optional<std::vector<Entry>> Page(const std::string& game, std::int64_t minRank, int count,
                                           std::string& error) override {
        std::lock_guard lock(mutex_);
        sqlite3_reset(page_);
        Bind(page_, 1, game);
        sqlite3_bind_int(page_, 2, count);
        // Ranks count from 1 and OFFSET from 0: minRank 11 skips ten rows and starts at the
        // eleventh.
        sqlite3_bind_int64(page_, 3, minRank - 1);
        return Rows(page_, error);
    }

    bool SubmitDaily(const std::string& game, const std::string& day, const std::string& name, std::int32_t score,
                     std::string& error) override {
        std::lock_guard lock(mutex_);
        sqlite3_reset(dailyUpsert_);
        Bind(dailyUpsert_, 1, game);
        Bind(dailyUpsert_, 2, day);
        Bind(dailyUpsert_, 3, name);
        sqlite3_bind_int(dailyUpsert_, 4, score);
        return Step(dailyUpsert_, error);
    }

    std::optional<std::vector<Entry>> DailyPage(const std::string& game, const std::string& day, std::int64_t minRank,
                                                int count, std::string& error) override {
        std::lock_guard lock(mutex_);
        sqlite3_reset(dailyPage_);
        Bind(dailyPage_, 1, game);
        Bind(dailyPage_, 2, day);
        sqlite3_bind_int(dailyPage_, 3, count);
        sqlite3_bind_int64(dailyPage_, 4, minRank - 1);
        return Rows(dailyPage_, error);
    }

private:
    static void Bind(sqlite3_stmt* s, int at, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the statement keeps no pointer into the
        // caller's string.
        sqlite3_bind_text(s, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }

    bool Step(sqlite3_stmt* s, std::string& error) {
        int rc = sqlite3_step(s);
        // Reset right away so the statement holds no lock between calls. The step's error survives
        // the reset, so Fail still reads the right message.
        sqlite3_reset(s);
        return rc == SQLITE_DONE || Fail(error);
    }

    std::optional<std::vector<Entry>> Rows(sqlite3_stmt* s, std::string& error) {
        std::vector<Entry> out;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(s, 0);
            out.push_back({text ? reinterpret_cast<const char*>(text) : "", sqlite3_column_int(s, 1),
                           sqlite3_column_int(s, 2) != 0});
        }
        sqlite3_reset(s);
        // An error partway drops the rows read so far, so a caller cannot take a broken read for a
        // short page. A page past the end is an empty vector, not an empty optional.
        if (rc != SQLITE_DONE) {
            Fail(error);
            return std::nullopt;
        }
        return out;
    }

    bool Fail(std::string& error) {
        error = std::string("sqlite: ") + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }

    bool Rollback(std::string& error) {
        // The message is read first because the ROLLBACK would replace it. If BEGIN itself failed
        // there is no transaction to undo, and that second error is ignored.
        Fail(error);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* page_ = nullptr;
    sqlite3_stmt* dailyUpsert_ = nullptr;
    sqlite3_stmt* dailyPage_ = nullptr;
};

}  // namespace

std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& file, std::string& error) {
    auto store = std::make_unique<SqliteStore>();
    if (!store->Open(file, error)) return nullptr;
    return store;
}

}  // namespace soar::scores
