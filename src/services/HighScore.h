#pragma once
// The online high-score client: submits a scrambled name and score, fetches the table ten ranks at a
// time. The server links this same file to unscramble, so both sides share one rule.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"

namespace soar {

class HttpRequest;
class Settings;

class HighScore : public BehaviourOf<HighScore> {
public:
    struct Score {
        /// As stored on the server (lower case).
        std::string userName;
        std::int32_t value = 0;
        /// 1 = best.
        std::int32_t rank = 0;
        /// The server flew the run's recording and it reached this score.
        bool verified = false;
        bool operator==(const Score&) const = default;
    };

    static HighScore* instance;
    static constexpr int kAlphabetLength = 41;
    static constexpr const char* kGameIdentifier = "soarloop";
    static constexpr const char* kSubmitPath = "php/submit_score.php";
    static constexpr const char* kRetrievePath = "php/retrieve_scores.php";

    std::string submitUrl;
    std::string retrieveUrl;
    std::string gameIdentifier = kGameIdentifier;
    /// A retrieval has finished and highScores holds its result; the table screen clears it.
    bool isLoaded = false;
    /// A submission has finished (accepted or not); the table screen clears it.
    bool isSubmitted = false;
    /// The last retrieved entries, in the order of the response.
    std::vector<Score> highScores;
    std::string arKey;
    std::array<char, kAlphabetLength> ar_1{};
    std::array<char, kAlphabetLength> ar_2{};
    /// The drift carried between steps of the fudge generator.
    float adj = 0;
    std::deque<float> ff;
    /// Why the settings were refused, or how the last finished request failed; empty when all went well.
    /// The table screen never reads it; the operator commands do.
    std::string lastError;
    /// The body of the last finished request, as far as it came.
    std::string lastAnswer;

    void Awake() override;
    void OnDestroy() override;
    /// Collects finished requests; runs every frame, in every scene (the object survives scene loads).
    void Update() override;

    /// Reads the server address, the key, both alphabets, the drift seed and the feedback addend.
    /// False with `error` (and nothing changed) when they do not hold one set of 41 distinct characters.
    bool Configure(const Settings& settings, std::string& error);
    bool configured() const { return configured_; }

    /// Sends `score` under `playerName` only when it beats the score last submitted from this save.
    void Submit(const std::string& playerName, std::int32_t score, std::int32_t time_based);
    /// Sends without looking at the last submitted score (the operator's command).
    void SendScore(const std::string& playerName, std::int32_t score, std::int32_t time_based);
    /// Starts fetching the table from rank `minRank` (1-based).
    void Retrieve(std::int32_t minRank);
    /// Requests started and not yet finished.
    std::size_t pendingRequests() const { return pending_.size(); }

    std::string GetScoreData(const std::string& username, std::int32_t score);
    std::string encryptString(const std::string& key, const std::string& s);
    /// The server's side of encryptString.
    std::string decryptString(const std::string& key, const std::string& s);
    std::deque<float> convertKey(const std::string& key) const;
    float applyFudgeFactor();
    /// `num` brought into [0, 41).
    static int checkRange(long long num);
    /// Empty optional when a rank or a score is not a 32-bit decimal integer.
    static std::optional<std::vector<Score>> ParseScoreData(std::string data);

private:
    struct Pending {
        bool submit = false;
        std::shared_ptr<HttpRequest> request;
    };
    std::string Scramble(const std::string& key, const std::string& s, bool forward);
    int PlainPosition(char c) const;
    int ScrambledPosition(char c) const;
    void Finish(const Pending& p);

    float driftSeed_ = 0;
    float feedbackAddend_ = 0;
    double timeoutSeconds_ = 10;
    bool configured_ = false;
    std::vector<Pending> pending_;
};

}  // namespace soar
