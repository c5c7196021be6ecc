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
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;
    /// Keeps `score` when it beats the name's best in `game`; a new best counts as reached now,
    /// so of two equal scores the one reached first ranks higher. False with `error` when the store failed.
    virtual bool Submit(const std::string& game, const std::string& name, std::int32_t score, std::string& error) = 0;
    /// Up to `count` entries from rank `minRank` (1-based), best first; empty optional with `error` on failure.
    virtual std::optional<std::vector<Entry>> Page(const std::string& game, std::int64_t minRank, int count,
                                                   std::string& error) = 0;
};

/// One file, in WAL mode; created when missing.
std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& file, std::string& error);
/// A libpq connection string ("host=... dbname=..."); the table is created when missing.
std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& conninfo, std::string& error);

}  // namespace soar::scores
