// How fast the rules judge moves: CheckIfCanMove and GetMoveScore for every pawn and every roll, over
// random positions of four computer seats on the real board (Master mode, so pairs and blockades occur).

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "core/GameManager.h"
#include "ludo/LudoBoardBuilder.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "rules/Rules.h"

namespace tiravel {
namespace {

constexpr int kSeats = BoardLayout::kPlaces;
constexpr int kPawns = BoardLayout::kPawnsPerPlace;
// Made before timing starts and then used in rotation, so the result doesn't hang on a single
// layout.
constexpr int kPositions = 512;

// Where every pawn stands (-1 the yard) and which pawns pair up.
struct Position {
    std::array<std::array<int, kPawns>, kSeats> at{};
    // Set only at the first pawn of a pair: a flag at 0 joins pawns 0 and 1.
    std::array<std::array<bool, kPawns>, kSeats> pairedWithNext{};
};

// A fixed seed repeats the same positions from run to run, so timings can be compared. About three
// pawns in ten stay in the yard, and the others fall evenly over the path.
std::vector<Position> RandomPositions(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> square(0, BoardLayout::kPathLength - 1);
    std::bernoulli_distribution inYard(0.3);
    std::bernoulli_distribution paired(0.2);
    std::vector<Position> positions(kPositions);
    for (Position& position : positions) {
        for (int seat = 0; seat < kSeats; ++seat) {
            for (int pawn = 0; pawn < kPawns; ++pawn) {
                position.at[seat][pawn] = inYard(random) ? -1 : square(random);
            }
            // Steps by two, so that no pawn can belong to two pairs.
            for (int pawn = 0; pawn + 1 < kPawns; pawn += 2) {
                const int here = position.at[seat][pawn];
                // A pair needs a first pawn that is out of the yard and short of the path's last
                // square. The second pawn then joins it there, wherever it had been placed, even
                // in the yard.
                if (here >= 0 && here < BoardLayout::kPathLength - 1 && paired(random)) {
                    position.at[seat][pawn + 1] = here;
                    position.pairedWithNext[seat][pawn] = true;
                }
            }
        }
    }
    return positions;
}

// Builds the real board once, then sets it to one position after another for judging. The
// constructor keeps the opening match as a template, Apply fills a copy of it and shows it on the
// board, and EvaluateAll asks the pawns themselves. The game manager is a single shared instance,
// so it is reset both before and after use, and two tables must not exist at once.
class RulesTable {
  public:
    RulesTable() {
        GameManager::ResetInstanceForTests();
        GameManager& game = GameManager::Instance();
        game.mode = MyGameMode::Master;
        // With this on, the canEnterHome flag that Apply varies by seat matters to the rules.
        game.needToKillOpponentToEnterHome = true;
        board_ = LudoBoardBuilder::Build(engine_.CreateObject("GameScene"));
        for (int seat = 0; seat < kSeats; ++seat) {
            const std::string id = "_BOT" + std::to_string(seat);
            auto player = std::make_shared<PlayerObject>(id, id, Sprite{});
            player->pawns = board_.pawns[static_cast<std::size_t>(seat)];
            game.playerObjects.push_back(std::move(player));
            for (int pawn = 0; pawn < kPawns; ++pawn) {
                // Looked up once here, so the component search stays out of the timed loop.
                pawns_[seat][pawn] = Pawn(seat, pawn);
                pawns_[seat][pawn]->setPlayerIndex(seat);
            }
        }
        game.currentPlayer = game.playerObjects.front();
        driver_.StepOnce();
        board_.controller->BeginMatch();
        // Taken after BeginMatch, so every position starts from a match that is properly set up.
        start_ = board_.controller->Match();
    }
    ~RulesTable() { GameManager::ResetInstanceForTests(); }

    void Apply(const Position& position) {
        // A fresh copy each time, so no pawn or pair is left over from the position before.
        rules::MatchState match = start_;
        for (int seat = 0; seat < kSeats; ++seat) {
            // Seats 0 and 2 may enter home and seats 1 and 3 may not, so both cases are judged in
            // each position.
            match.Seat(seat).canEnterHome = seat % 2 == 0;
            for (int pawn = 0; pawn < kPawns; ++pawn) {
                const int at = position.at[seat][pawn];
                match.Pawn(seat, pawn).position = static_cast<std::int8_t>(at);
                if (at >= 0) {
                    // A pawn's place is held twice, as its own path position and in its square's
                    // list, and both must agree. The old count is the free slot: the first pawn
                    // goes into slot 0 and the count becomes 1.
                    rules::SquarePawns& square = match.Square(rules::SquareAt(match, seat, at));
                    square.pawns[static_cast<std::size_t>(square.count++)] = {static_cast<std::int8_t>(seat),
                                                                              static_cast<std::int8_t>(pawn)};
                }
            }
            for (int pawn = 0; pawn + 1 < kPawns; pawn += 2) {
                if (position.pairedWithNext[seat][pawn]) {
                    // Partners point at each other, and the second pawn of the two is marked as
                    // the main one.
                    match.Pawn(seat, pawn).partner = static_cast<std::int8_t>(pawn + 1);
                    match.Pawn(seat, pawn + 1).partner = static_cast<std::int8_t>(pawn);
                    match.Pawn(seat, pawn + 1).mainInPair = true;
                }
            }
        }
        board_.controller->ShowPosition(match);
    }

    // Judges every pawn with every roll; returns the sum of the scores of the admitted moves.
    int EvaluateAll() {
        int total = 0;
        for (auto& seat : pawns_) {
            for (LudoPawnController* pawn : seat) {
                for (int roll = 1; roll <= 6; ++roll) {
                    // Only admitted moves are scored, so the work depends on the position as well
                    // as on the number of pawns.
                    if (pawn->CheckIfCanMove(roll)) {
                        total += pawn->GetMoveScore(roll);
                    }
                }
            }
        }
        return total;
    }

  private:
    LudoPawnController* Pawn(int seat, int pawn) const {
        return board_.pawns[static_cast<std::size_t>(seat)][static_cast<std::size_t>(pawn)]
            ->GetComponent<LudoPawnController>();
    }

    Engine engine_;
    // Declared after the engine it refers to, so it is built later and destroyed earlier.
    HeadlessDriver driver_{engine_};
    LudoBoard board_;
    std::array<std::array<LudoPawnController*, kPawns>, kSeats> pawns_{};
    rules::MatchState start_;
};

void BM_CheckIfCanMoveAndGetMoveScore(benchmark::State& state) {
    RulesTable table;
    const std::vector<Position> positions = RandomPositions(20261222);
    std::size_t next = 0;
    for (auto _ : state) {
        // Setting up a position is kept off the clock; only the judging is measured.
        state.PauseTiming();
        table.Apply(positions[next]);
        // Wraps round to the first position after the last, however many iterations the library
        // runs.
        next = (next + 1) % positions.size();
        state.ResumeTiming();
        benchmark::DoNotOptimize(table.EvaluateAll());
    }
    // One move judged: one pawn with one roll.
    state.SetItemsProcessed(state.iterations() * kSeats * kPawns * 6);
}
BENCHMARK(BM_CheckIfCanMoveAndGetMoveScore);

}  // namespace
}  // namespace tiravel
