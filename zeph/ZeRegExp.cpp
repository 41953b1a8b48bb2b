/*
 * Runs compiled regular expression programs over a subject of 16-bit units and holds the case
 * folding tables behind matching that ignores case. ZeRegExp::matchAt tries one start position,
 * while search tries successive starts with a single Matcher, so the step count carries on from
 * start to start. Matcher::run interprets the instructions; when one fails, backtrack picks the
 * next state to try, and the attempt ends without a match once no choice point is left. Each run
 * resets registers, choices and trail, which live in buffers reused per thread. Budgets on both
 * stacks and a poll of the caller bound the work of a match.
 */
#include "zeph/ZeRegExpProgram.h"

#include "foundation/UnicodeText.h"
#include "zeph/ZephErrors.h"

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <optional>

// How a program is matched: with a stack of choice points. A choice point remembers where to
// resume, the subject position and the height of the undo trail; every register write made
// while a choice point exists is logged on the trail, so backtracking puts the captures and
// loop counters back exactly as they were.

using namespace zeregexp;

// Built once, on the first pattern that ignores case.
const FoldTables& zeregexp::foldTables() {
    static FoldTables tables;
    static std::once_flag once;
    std::call_once(once, [] {
        for (uint32_t unit = 0; unit < 65536; ++unit) {
            char16_t upper = char16_t(UnicodeText::ToUpper(UniChar(unit)));
            // A unit past ASCII never folds into ASCII (the long s and the Kelvin sign stay).
            if (unit >= 128 && upper < 128) upper = char16_t(unit);
            // The direct table is filled before the identity test below, so units under 256 that
            // fold to themselves have a valid entry too.
            if (unit < 256) tables.latin1[unit] = upper;
            if (upper == unit) continue;
            // Units are visited in rising order, so folds comes out sorted by unit and the binary
            // search in canonical needs no sort here. A unit missing from folds stands for itself.
            if (unit >= 256) tables.folds.emplace_back(char16_t(unit), upper);
            tables.inverse.emplace_back(upper, char16_t(unit));
        }
        // inverse is keyed by the folded unit, which does not rise with the loop, so it must be
        // sorted before anyFoldsInto can search it. Several units may share one key.
        std::sort(tables.inverse.begin(), tables.inverse.end());
    });
    return tables;
}

char16_t FoldTables::canonical(char16_t unit) const {
    if (unit < 256) return latin1[unit];
    // Zero is the lowest second member, so the search lands on the pair for this unit if there is
    // one, and otherwise on the next higher unit, which the test below rejects.
    const auto at = std::lower_bound(folds.begin(), folds.end(), std::pair<char16_t, char16_t>(unit, 0));
    return at != folds.end() && at->first == unit ? at->second : unit;
}

// Tells whether some unit in from..to, both ends included, folds to c. For c = 'A' and the range a
// to z, 'A' itself lies outside, but the inverse pair ('A', 'a') gives true. A c that is not
// itself a folded unit, such as 'a', finds nothing. The cost depends on how many units fold to c,
// not on the width of the range.
bool FoldTables::anyFoldsInto(char16_t c, char16_t from, char16_t to) const {
    if (c >= from && c <= to && canonical(c) == c) return true;
    for (auto at = std::lower_bound(inverse.begin(), inverse.end(), std::pair<char16_t, char16_t>(c, 0));
         at != inverse.end() && at->first == c; ++at) {
        if (at->second >= from && at->second <= to) return true;
    }
    return false;
}

namespace {

// ---- The matcher ----

enum ChoiceKind : int32_t {
    kRetry,        // resume at pc with pos
    kGreedyUnits,  // a unit repetition giving back one unit at a time: pos is the least end, x the current
    kLazyUnits,    // a lazy unit repetition taking one more unit: x the units it may still take, y its test
    kBarrier,      // a look-ahead in progress
    kNegativeBarrier,
};

// One entry of the backtracking stack. trail is the height to undo to before resuming. In
// kGreedyUnits pos stays fixed while x falls towards it; in kLazyUnits pos itself moves forward
// while x counts down.
struct Choice {
    int32_t kind;
    int32_t pc;
    int32_t pos;
    int32_t trail;
    int32_t x;
    int32_t y;
};

// value is what the register held before the write, so putting it back undoes that write.
struct TrailEntry {
    int32_t slot;
    int32_t value;
};

// At 24 bytes a choice and 8 a trail entry, these limits let the stacks hold about 96 MB and 64
// MB. Going past either ends the match with kTooComplex.
constexpr size_t kMaxChoices = size_t(4) << 20;
constexpr size_t kMaxTrail = size_t(8) << 20;
constexpr uint32_t kPollInterval = 1u << 12;

// The interpreter for one program and one subject. It keeps references to the program and a bare
// pointer to the subject, so both must outlive it. It must also be destroyed on the thread that
// made it, since the shared buffers and their flag are per thread.
class Matcher {
public:
    Matcher(const ZeRegExpProgram& program, const char16_t* subject, int32_t length, ZeRegExpPoll poll)
        : mProgram(program),
          mSubject(subject),
          mLength(length),
          mPoll(poll),
          mScratch(takeScratch()),
          mRegisters(mScratch->registers),
          mChoices(mScratch->choices),
          mTrail(mScratch->trail) {}

    ~Matcher() {
        // A huge match leaves huge buffers: give them back rather than keep them for ever.
        if (mChoices.capacity() > kKeptEntries || mTrail.capacity() > kKeptEntries) {
            std::vector<Choice>().swap(mChoices);
            std::vector<TrailEntry>().swap(mTrail);
        }
        // Only the matcher that took the thread's shared buffers clears the flag; a nested one
        // deletes its own set and leaves the outer match's claim alone.
        if (mScratch == &sScratch)
            sScratchInUse = false;
        else
            delete mScratch;
    }

    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // Tries to match at exactly start, with the first instruction as entry. match is written only
    // when the outcome is kMatched.
    ZeRegExpOutcome run(int32_t start, ZeRegExpMatch& match) {
        // -1 marks a capture that has not taken part; the back reference and the caller's captures
        // rely on it.
        mRegisters.assign(size_t(mProgram.registerCount), -1);
        mChoices.clear();
        mTrail.clear();
        int32_t pc = 0;
        int32_t pos = start;
        const std::vector<Instruction>& code = mProgram.code;
        for (;;) {
            // Tested before the next instruction, because a trail that missed a write can no
            // longer restore the registers. The instructions that call set do not fail themselves,
            // so no backtracking comes between the overflow and this test.
            if (mTrailOverflow) return ZeRegExpOutcome::kTooComplex;
            if (++mSteps % kPollInterval == 0 && mPoll.shouldStop && mPoll.shouldStop(mPoll.context))
                return ZeRegExpOutcome::kStopped;
            const Instruction& in = code[size_t(pc)];
            bool ok = true;
            switch (in.op) {
                case kOpChar:
                case kOpCharFold:
                case kOpClass:
                    ok = pos < mLength && testUnit(in, mSubject[pos]);
                    if (ok) {
                        ++pos;
                        ++pc;
                    }
                    break;
                case kOpLineStart:
                    ok = pos == 0;
                    ++pc;
                    break;
                case kOpLineStartMulti:
                    ok = pos == 0 || isLineTerminator(mSubject[pos - 1]);
                    ++pc;
                    break;
                case kOpLineEnd:
                    ok = pos == mLength;
                    ++pc;
                    break;
                case kOpLineEndMulti:
                    ok = pos == mLength || isLineTerminator(mSubject[pos]);
                    ++pc;
                    break;
                case kOpWordBoundary:
                case kOpNotWordBoundary: {
                    const bool before = pos > 0 && isWordUnit(mSubject[pos - 1]);
                    const bool after = pos < mLength && isWordUnit(mSubject[pos]);
                    ok = (before != after) == (in.op == kOpWordBoundary);
                    ++pc;
                    break;
                }
                // The path at pc + 1 is tried first; in.a is taken only if everything after that
                // fails.
                case kOpSplit:
                    if (!pushChoice({kRetry, in.a, pos, trailHeight(), 0, 0})) return ZeRegExpOutcome::kTooComplex;
                    ++pc;
                    break;
                case kOpJump: pc = in.a; break;
                // The start goes into a working register, and the capture pair changes only at the
                // close. Until then a back reference still sees the group's earlier capture, and a
                // pair never has a start without an end.
                case kOpGroupOpen:
                    set(in.a, pos);
                    ++pc;
                    break;
                case kOpGroupClose:
                    set(2 * in.a, mRegisters[size_t(in.b)]);
                    set(2 * in.a + 1, pos);
                    ++pc;
                    break;
                case kOpResetCaptures:
                    for (int32_t i = 0; i < in.b; ++i) {
                        set(2 * (in.a + i), -1);
                        set(2 * (in.a + i) + 1, -1);
                    }
                    ++pc;
                    break;
                case kOpSetZero:
                    set(in.a, 0);
                    ++pc;
                    break;
                case kOpSetPosition:
                    set(in.a, pos);
                    ++pc;
                    break;
                case kOpIncrement:
                    set(in.a, mRegisters[size_t(in.a)] + 1);
                    ++pc;
                    break;
                // a holds the count, b the minimum, c the maximum (negative for none) and d the
                // exit. With {2,4} and flag set, counts 0 and 1 enter the body with no way out, 2
                // and 3 enter it but leave the exit as a choice, and 4 goes straight to the exit.
                // Without flag, the exit is tried first and the body is the choice.
                case kOpLoop: {
                    const int32_t count = mRegisters[size_t(in.a)];
                    if (count < in.b) {
                        ++pc;
                    } else if (in.c >= 0 && count >= in.c) {
                        pc = in.d;
                    } else if (in.flag) {
                        if (!pushChoice({kRetry, in.d, pos, trailHeight(), 0, 0})) return ZeRegExpOutcome::kTooComplex;
                        ++pc;
                    } else {
                        if (!pushChoice({kRetry, pc + 1, pos, trailHeight(), 0, 0}))
                            return ZeRegExpOutcome::kTooComplex;
                        pc = in.d;
                    }
                    break;
                }
                case kOpCheckAdvance:
                    // A repetition beyond the minimum that matched the empty string is refused:
                    // it would repeat for ever.
                    ok = !(mRegisters[size_t(in.b)] >= in.c && pos == mRegisters[size_t(in.a)]);
                    ++pc;
                    break;
                // Repeats a single-unit test without running the loop instructions: the test sits
                // at pc + 1 and matching goes on at pc + 2. The minimum is taken first, as no
                // choice can give it back.
                case kOpRepeatUnit: {
                    const Instruction& test = code[size_t(pc + 1)];
                    int32_t taken = 0;
                    while (taken < in.b && pos + taken < mLength && testUnit(test, mSubject[pos + taken])) ++taken;
                    if (taken < in.b) {
                        ok = false;
                        break;
                    }
                    const int32_t least = pos + taken;
                    const int32_t room = in.c < 0 ? INT32_MAX : in.c - in.b;
                    if (in.flag) {
                        // One choice point covers every shorter end. For {2,5} on "aaaa" from 0,
                        // least is 2 and room is 3, two more units are taken, and the choice holds
                        // pos 2 and x 4. Backtracking then resumes at 3 and at 2, where the choice
                        // is dropped.
                        int32_t more = 0;
                        while (more < room && least + more < mLength && testUnit(test, mSubject[least + more])) ++more;
                        if (more > 0 && !pushChoice({kGreedyUnits, pc + 2, least, trailHeight(), least + more, 0}))
                            return ZeRegExpOutcome::kTooComplex;
                        pos = least + more;
                    } else {
                        if (room > 0 && !pushChoice({kLazyUnits, pc + 2, least, trailHeight(), room, pc + 1}))
                            return ZeRegExpOutcome::kTooComplex;
                        pos = least;
                    }
                    pc += 2;
                    break;
                }
                case kOpBackReference: {
                    const int32_t from = mRegisters[size_t(2 * (in.a - 1))];
                    const int32_t to = mRegisters[size_t(2 * (in.a - 1) + 1)];
                    // A group that has not taken part matches the empty string: ok stays true and
                    // pos does not move.
                    if (from >= 0) {
                        const int32_t n = to - from;
                        ok = n <= mLength - pos;
                        for (int32_t i = 0; ok && i < n; ++i) {
                            const char16_t a = mSubject[from + i];
                            const char16_t b = mSubject[pos + i];
                            ok = a == b ||
                                 (mProgram.ignoreCase && ZeRegExp::canonicalize(a) == ZeRegExp::canonicalize(b));
                        }
                        if (ok) pos += n;
                    }
                    ++pc;
                    break;
                }
                case kOpFail: ok = false; break;
                case kOpLook:
                    if (!pushChoice({in.flag ? kNegativeBarrier : kBarrier, in.b, pos, trailHeight(), 0, 0}))
                        return ZeRegExpOutcome::kTooComplex;
                    // Written without the trail: it is the barrier's index in the choice stack,
                    // set afresh on each entry to the look-ahead, and valid while the body runs
                    // because nothing below the barrier is popped until the body has failed.
                    mRegisters[size_t(in.a)] = int32_t(mChoices.size() - 1);
                    ++pc;
                    break;
                case kOpLookEnd: {
                    const size_t place = size_t(mRegisters[size_t(in.a)]);
                    const Choice barrier = mChoices[place];
                    // Cuts away the barrier and every choice the body left, so a look-ahead that
                    // has succeeded is never re-entered for another way to match. The barrier is
                    // copied first because this destroys it.
                    mChoices.resize(place);
                    if (in.flag) {
                        undoTo(barrier.trail);
                        ok = false;
                    } else {
                        // The look-ahead consumes nothing, so the position goes back, but its
                        // captures stay. Their trail entries stay too, so that an older choice
                        // point can still undo them.
                        pos = barrier.pos;
                        ++pc;
                    }
                    break;
                }
                case kOpMatch:
                    match.start = start;
                    match.end = pos;
                    // Captures fill the lowest registers as start and end pairs, with group 1 in 0
                    // and 1. The whole match is not among them; it is in start and end.
                    match.captures.assign(mRegisters.begin(), mRegisters.begin() + 2 * mProgram.captureCount);
                    return ZeRegExpOutcome::kMatched;
            }
            if (!ok && !backtrack(pc, pos)) return ZeRegExpOutcome::kNoMatch;
        }
    }

    // Not reset by run, and also advanced by search, so many short attempts still add up to a poll
    // every 4096 steps.
    uint32_t mSteps = 0;

private:
    bool testUnit(const Instruction& test, char16_t unit) const {
        switch (test.op) {
            case kOpChar: return unit == char16_t(test.a);
            // Only the subject's unit is folded here, so the instruction must already hold a
            // folded one.
            case kOpCharFold: return ZeRegExp::canonicalize(unit) == char16_t(test.a);
            default: return mProgram.classes[size_t(test.a)].matches(unit);
        }
    }

    int32_t trailHeight() const { return int32_t(mTrail.size()); }

    bool pushChoice(const Choice& choice) {
        if (mChoices.size() >= kMaxChoices) return false;
        mChoices.push_back(choice);
        return true;
    }

    void set(int32_t slot, int32_t value) {
        int32_t& reg = mRegisters[size_t(slot)];
        // With no choice point there is nothing to go back to, and an unchanged value needs no
        // restoring, so neither is logged.
        if (!mChoices.empty() && reg != value) {
            // Past the budget the trail stops growing; the choice stack fails first in practice,
            // as every trail entry waits for a choice point below it.
            if (mTrail.size() < kMaxTrail)
                mTrail.push_back({slot, reg});
            else
                mTrailOverflow = true;
        }
        reg = value;
    }

    // Undoes the newest write first. If a register went from 5 to 7 to 9, the trail holds 5 then
    // 7, and restoring 7 and then 5 ends at the oldest value.
    void undoTo(int32_t height) {
        while (int32_t(mTrail.size()) > height) {
            const TrailEntry& entry = mTrail.back();
            mRegisters[size_t(entry.slot)] = entry.value;
            mTrail.pop_back();
        }
    }

    // Resumes at the newest choice point; false when none is left.
    bool backtrack(int32_t& pc, int32_t& pos) {
        while (!mChoices.empty()) {
            Choice& choice = mChoices.back();
            undoTo(choice.trail);
            switch (choice.kind) {
                case kRetry:
                    pc = choice.pc;
                    pos = choice.pos;
                    mChoices.pop_back();
                    return true;
                case kGreedyUnits:
                    pc = choice.pc;
                    pos = --choice.x;
                    if (choice.x == choice.pos) mChoices.pop_back();
                    return true;
                case kLazyUnits: {
                    const Instruction& test = mProgram.code[size_t(choice.y)];
                    // Takes one more unit and resumes after the repetition. The choice stays for
                    // the next failure unless its allowance is used up; at the first unit that
                    // does not fit, it is dropped and an older choice is tried.
                    if (choice.x > 0 && choice.pos < mLength && testUnit(test, mSubject[choice.pos])) {
                        pc = choice.pc;
                        pos = ++choice.pos;
                        if (--choice.x == 0) mChoices.pop_back();
                        return true;
                    }
                    mChoices.pop_back();
                    break;
                }
                // The body of a positive look-ahead has no way left to match, so the look-ahead
                // fails and the search moves on to older choices.
                case kBarrier: mChoices.pop_back(); break;
                case kNegativeBarrier:
                    // The body of a negative look-ahead failed everywhere: the look-ahead holds.
                    pc = choice.pc;
                    pos = choice.pos;
                    mChoices.pop_back();
                    return true;
            }
        }
        return false;
    }

    // The buffers of a match, kept between matches on a thread so that a script's many small
    // matches do not allocate each time; a match started while another runs (from the poll)
    // gets buffers of its own.
    struct Scratch {
        std::vector<int32_t> registers;
        std::vector<Choice> choices;
        std::vector<TrailEntry> trail;
    };
    static constexpr size_t kKeptEntries = size_t(1) << 16;
    static thread_local Scratch sScratch;
    static thread_local bool sScratchInUse;

    static Scratch* takeScratch() {
        if (sScratchInUse) return new Scratch;
        sScratchInUse = true;
        return &sScratch;
    }

    const ZeRegExpProgram& mProgram;
    const char16_t* mSubject;
    int32_t mLength;
    ZeRegExpPoll mPoll;
    // Must stay declared before the three references, which are bound to its members during
    // construction.
    Scratch* mScratch;
    std::vector<int32_t>& mRegisters;
    std::vector<Choice>& mChoices;
    std::vector<TrailEntry>& mTrail;
    bool mTrailOverflow = false;
};

thread_local Matcher::Scratch Matcher::sScratch;
thread_local bool Matcher::sScratchInUse = false;

}  // namespace

char16_t ZeRegExp::canonicalize(char16_t unit) {
    // ASCII is folded by arithmetic, 'a' (97) to 'A' (65), so a match over ASCII text alone does
    // not build the tables.
    if (unit < 128) return unit >= 'a' && unit <= 'z' ? char16_t(unit - 32) : unit;
    return foldTables().canonical(unit);
}

ZeRegExpOutcome ZeRegExp::matchAt(const char16_t* subject, int32_t length, int32_t start, ZeRegExpMatch& match,
                                  ZeRegExpPoll poll) const {
    // start equal to length is allowed, since a pattern may match the empty string at the end.
    if (!mProgram || start < 0 || start > length) return ZeRegExpOutcome::kNoMatch;
    Matcher matcher(*mProgram, subject, length, poll);
    return matcher.run(start, match);
}

ZeRegExpOutcome ZeRegExp::search(const char16_t* subject, int32_t length, int32_t start, ZeRegExpMatch& match,
                                 ZeRegExpPoll poll) const {
    if (!mProgram || start < 0) return ZeRegExpOutcome::kNoMatch;
    const Instruction& first = mProgram->code.front();
    Matcher matcher(*mProgram, subject, length, poll);
    // Runs up to and including length, so an empty match at the end is found. A start beyond
    // length skips the loop and gives kNoMatch.
    for (int32_t i = start; i <= length; ++i) {
        // A program that begins with kOpLineStart can match only at 0, so later starts are not
        // tried.
        if (first.op == kOpLineStart && i > 0) break;
        if (first.op == kOpChar) {
            // A leading literal: skip to its next occurrence.
            while (i < length && subject[i] != char16_t(first.a)) ++i;
            // The leading literal needs a unit to match, so at the end of the subject nothing is
            // left to try.
            if (i == length) break;
        }
        const ZeRegExpOutcome outcome = matcher.run(i, match);
        // A match, a stop or an exceeded budget ends the search at once; only a plain failure
        // moves on to the next start.
        if (outcome != ZeRegExpOutcome::kNoMatch) return outcome;
        if (++matcher.mSteps % kPollInterval == 0 && poll.shouldStop && poll.shouldStop(poll.context))
            return ZeRegExpOutcome::kStopped;
    }
    return ZeRegExpOutcome::kNoMatch;
}
