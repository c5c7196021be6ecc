#pragma once
// Where the server keeps the best score per name and game: SQLite for one process, PostgreSQL for
// several behind a load balancer. Every statement is prepared; no text from a request is ever SQL.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace soar::scores {

struct Entry {
    std::string name;
    std::int32_t score = 0;
    /// Reached by a recorded run the server flew itself.
    bool verified = false;
    bool operator==(const Entry&) const = default;
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;
    /// Keeps `score` when it beats the name's best in `game`; a new best counts as reached now,
    /// so of two equal scores the one reached first ranks higher. A verified score equal to the best
    /// marks the best verified and keeps its place. False with `error` when the store failed.
    virtual bool Submit(const std::string& game, const std::string& name, std::int32_t score, bool verified,
                        std::string& error) = 0;
    /// Up to `count` entries from rank `minRank` (1-based), best first; empty optional with `error` on failure.
    virtual std::optional<std::vector<Entry>> Page(const std::string& game, std::int64_t minRank, int count,
                                                   std::string& error) = 0;
    /// The day's table (`day` is YYYY-MM-DD, UTC) holds verified scores only, the best per name.
    virtual bool SubmitDaily(const std::string& game, const std::string& day, const std::string& name,
                             std::int32_t score, std::string& error) = 0;
    virtual std::optional<std::vector<Entry>> DailyPage(const std::string& game, const std::string& day,
                                                        std::int64_t minRank, int count, std::string& error) = 0;
};

/// One file, in WAL mode; created when missing, brought up to date when older.
std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& file, std::string& error);
/// A libpq connection string ("host=... dbname=..."); the tables are created when missing and brought
/// up to date when older.
std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& conninfo, std::string& error);

}  // namespace soar::scores
