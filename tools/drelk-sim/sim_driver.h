// The headless driver: plays games through the real engine with a synthetic clock and writes a
// transcript of what happened, either from a game record or with random boards and offers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/game_state.h"
#include "game_record.h"

// Games end within a few thousand ticks; a game still running after this many is stopped.
constexpr uint64_t GameTickLimit = 20000;

struct DecisionTimes {
    uint64_t Count = 0;
    std::chrono::nanoseconds Total{0};
    std::chrono::nanoseconds Worst{0};
};

struct SeriesStats {
    uint64_t Games = 0;
    std::array<uint64_t, 2> Wins{};
    uint64_t Draws = 0;
    // Of the draws, those in which a position came round the third time.
    uint64_t Repetitions = 0;
    std::array<uint64_t, 2> Points{}; // not wrapped, unlike the scores
    uint64_t Moves = 0;
    std::map<int, DecisionTimes> DecisionsByLevel;
};

// Watches the games as the window would: told when the state is made, then of every status,
// score change and refresh.
class SimObserver {
public:
    virtual ~SimObserver() = default;
    virtual void StateCreated(TGameState& state) { (void)state; }
    virtual void ShowStatus(TStatusKind kind, int player, int value) {
        (void)kind;
        (void)player;
        (void)value;
    }
    virtual void ScoresChanged(int player) { (void)player; }
    virtual void RefreshBoard() {}
};

class SimDriver : private TGameOwner {
public:
    using Sink = std::function<void(const nlohmann::ordered_json& line)>;

    explicit SimDriver(Sink sink);
    ~SimDriver();
    SimDriver(const SimDriver&) = delete;
    SimDriver& operator=(const SimDriver&) = delete;

    // Plays the record's games with its boards, offers and clicks.
    void Replay(const GameRecord& record);

    // Plays `games` games between two computer levels with random boards and offers from the
    // program's generator, and returns them as a record that Replay reproduces. Without
    // keepGames each game's entry is reused by the next, so a long series runs in constant
    // memory and the record returned holds only the last game.
    GameRecord PlayComputers(uint8_t level1, uint8_t level2, uint64_t games, bool keepGames = true);

    const SeriesStats& Stats() const { return stats_; }

    // The observer must outlive the runs it watches; null removes it.
    void SetObserver(SimObserver* observer) { observer_ = observer; }
    // Ends the next run once tick `tick` has run, as if the record stopped there.
    void StopAfterTick(uint64_t tick) { stopAfter_ = tick; }

private:
    void Run(GameRecord& record, bool live, uint64_t games, bool keepGames = true);
    void PlayGame(uint64_t index);
    bool GameOver() const;
    void SetClock();
    void Emit(const char* event, nlohmann::ordered_json fields);
    uint32_t NextOffer(uint32_t n);

    // What the game tells its owner: transcript lines, the series' figures, the observer.
    void ShowStatus(TStatusKind kind, int player, int value) override;
    void ScoresChanged(int player) override;
    void PlaySoundEffect(const std::string& name) override;
    void RefreshBoard() override;
    uint32_t TickCount() override { return now_; }
    void Diagnostic(const std::string& message) override;
    bool LayoutBoard(TGameState& state) override;
    void OfferMade(const TGameState& state, int offer) override;
    void MoveCommitted(const TGameState& state, int mover, int distance) override;
    void PlaybackEnded(const TGameState& state) override;
    void ValvesSettled(const TGameState& state) override;
    void CommitHumanChoice();

    Sink sink_;
    std::unique_ptr<TGameState> state_;
    GameRecord* record_ = nullptr;
    GameRecordEntry* game_ = nullptr;
    bool live_ = false;
    std::size_t offerIndex_ = 0;
    std::size_t choiceIndex_ = 0;
    uint64_t tick_ = 0;
    bool inTick_ = false;
    uint32_t now_ = 0;
    SeriesStats stats_;
    SimObserver* observer_ = nullptr;
    std::optional<uint64_t> stopAfter_;
    std::array<uint16_t, 2> lastScores_{};
    std::chrono::steady_clock::time_point decisionStart_{};
    bool deciding_ = false;
};
